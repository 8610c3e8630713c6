// Operation journals: their entries, their files and the locks that tell a living writer from a
// dead one (docs/formats/operation-journal.md).

#include "platform/xbase/table/operation_journal.h"

#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace remit {

namespace {

constexpr char Magic[8] = {'R', 'e', 'm', 'i', 't', 'O', 'p', 'J'};
constexpr quint32 Version = 1;
constexpr int HeaderSize = 32;
// Payload length (4 bytes), type (2), a zero (2) and the checksum (4).
constexpr int EntryHead = 12;
// Far more than any operation writes in one entry; a larger length is damage.
constexpr quint32 MaxPayload = 1u << 28;
// The bytes the locks lie on, far beyond any end of the file.
constexpr off_t WriterByte = off_t(1) << 62;
// A byte of its own, so that recoverers can wait for one another without touching the lock that
// shows whether the writer lives.
constexpr off_t RecovererByte = WriterByte + 1;
const QString Suffix = QStringLiteral(".jnl");
// The pattern for finished names, op-*.jnl, does not match this ending, so readJournals() passes
// such files over while claim() asks for them by name.
const QString NewSuffix = QStringLiteral(".jnl.new");

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void cannotWrite(const QString &path)
{
    throw XbaseError(XbaseError::AccessDenied,
                     QStringLiteral("Cannot write the journal %1: %2.").arg(path, systemError()));
}

// `start` carries on an earlier sum, so an entry's head and payload are checked as one run of
// bytes without being joined first.
quint32 checksum(const char *data, qsizetype size, quint32 start = 0)
{
    uLong crc = start ? start : crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes a 32-bit length, so larger data is fed to it in pieces.
        const uInt n = uInt(std::min<qsizetype>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), n);
        data += n;
        size -= n;
    }
    return quint32(crc);
}

// Takes the lock without waiting. An open file description lock belongs to this open and not to
// the process, so a second open in the same process is refused too, and closing an unrelated
// descriptor of the file does not drop it. The kernel releases it when the process dies.
bool tryLock(int fd, off_t byte)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLK, &fl) == -1) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Gives the bytes it could get, possibly fewer than the file's size; parseJournal() then finds the
// cut through its lengths and checksums.
QByteArray readAll(int fd)
{
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0)
        return bytes;
    bytes.resize(qsizetype(st.st_size));
    qint64 at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + at, size_t(bytes.size() - at), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    bytes.resize(at);
    return bytes;
}

// A descriptor keeps a removed file alive, so an open file may no longer be the one at its path.
// Device and inode together tell.
bool sameFile(int fd, const QString &path)
{
    struct stat opened {
    }, now{};
    return ::fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &now) == 0
        && opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
}

// A rename or removal changes the folder, and syncing the file alone does not put that change on
// the disk.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Layout: magic at 0, version at 8, header size at 12, creation time in milliseconds at 16, kind
// at 24, and at 28 the checksum of the 28 bytes before it.
QByteArray header(quint32 kind, qint64 createdMs)
{
    QByteArray h(HeaderSize, '\0');
    std::memcpy(h.data(), Magic, sizeof Magic);
    qToLittleEndian<quint32>(Version, h.data() + 8);
    qToLittleEndian<quint32>(HeaderSize, h.data() + 12);
    qToLittleEndian<qint64>(createdMs, h.data() + 16);
    qToLittleEndian<quint32>(kind, h.data() + 24);
    qToLittleEndian<quint32>(checksum(h.constData(), 28), h.data() + 28);
    return h;
}

} // namespace

// --- entries -------------------------------------------------------------------------------

JournalFields &JournalFields::u8(quint8 v)
{
    m_data.append(char(v));
    return *this;
}

JournalFields &JournalFields::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
    return *this;
}

JournalFields &JournalFields::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

JournalFields &JournalFields::i64(qint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_data.append(b, 8);
    return *this;
}

JournalFields &JournalFields::f64(double v)
{
    // The bit pattern is stored, so the value comes back exactly, with no rounding through text.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return i64(qint64(bits));
}

JournalFields &JournalFields::text(const QString &v)
{
    const QByteArray utf8 = v.toUtf8();
    u32(quint32(utf8.size()));
    m_data.append(utf8);
    return *this;
}

JournalFields &JournalFields::date(const QDate &v)
{
    return i64(v.isValid() ? v.toJulianDay() : 0);
}

JournalFields &JournalFields::dateTime(const QDateTime &v)
{
    // The empty value takes the same 12 bytes as a real one, so the reader need not know which it
    // is to find the next field.
    if (!v.isValid())
        return i64(0).u32(0);
    return i64(v.date().toJulianDay()).u32(quint32(v.time().msecsSinceStartOfDay()));
}

// All reads pass through here. The size is compared with what is left and not added to the
// position, so a huge length cannot overflow; after one failure each later call returns null.
const char *JournalReader::take(qsizetype n)
{
    if (!m_ok || n < 0 || n > m_data.size() - m_at) {
        m_ok = false;
        return nullptr;
    }
    const char *p = m_data.constData() + m_at;
    m_at += n;
    return p;
}

quint8 JournalReader::u8()
{
    const char *p = take(1);
    return p ? quint8(*p) : 0;
}

quint16 JournalReader::u16()
{
    const char *p = take(2);
    return p ? qFromLittleEndian<quint16>(p) : 0;
}

quint32 JournalReader::u32()
{
    const char *p = take(4);
    return p ? qFromLittleEndian<quint32>(p) : 0;
}

qint64 JournalReader::i64()
{
    const char *p = take(8);
    return p ? qFromLittleEndian<qint64>(p) : 0;
}

double JournalReader::f64()
{
    const quint64 bits = quint64(i64());
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QString JournalReader::text()
{
    // If the length itself cannot be read, it comes back as 0 and take() still returns null, so
    // the result is a null string.
    const quint32 n = u32();
    const char *p = take(qsizetype(n));
    return p ? QString::fromUtf8(p, qsizetype(n)) : QString();
}

QDate JournalReader::date()
{
    const qint64 day = i64();
    if (day == 0)
        return {};
    const QDate d = QDate::fromJulianDay(day);
    // Day 0 stands for the empty date; any other day that makes no valid date is damage.
    if (!d.isValid())
        fail();
    return d;
}

QDateTime JournalReader::dateTime()
{
    const qint64 day = i64();
    // Read even for the empty value, so that the position ends behind both parts.
    const quint32 ms = u32();
    if (day == 0)
        return {};
    const QDate d = QDate::fromJulianDay(day);
    // A day has 86400000 milliseconds, so 86399999 is the last one allowed.
    if (!d.isValid() || ms >= 86400000u) {
        fail();
        return {};
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

quint32 JournalReader::count(int itemBytes)
{
    const quint32 n = u32();
    // With 100 bytes left, a count of 1000 items of 4 bytes needs 4000 and fails. The product is
    // formed in 64 bits, so it does not wrap for a large count.
    if (m_ok && itemBytes > 0 && qint64(n) * itemBytes > m_data.size() - m_at)
        m_ok = false;
    return m_ok ? n : 0;
}

// Damage in the header rejects the whole journal, while damage in an entry only ends the list
// there and sets `torn`; the entries before it stay usable.
std::optional<JournalContents> parseJournal(const QByteArray &bytes)
{
    if (bytes.size() < HeaderSize || std::memcmp(bytes.constData(), Magic, sizeof Magic) != 0)
        return std::nullopt;
    const char *p = bytes.constData();
    if (qFromLittleEndian<quint32>(p + 8) != Version || qFromLittleEndian<quint32>(p + 12) != quint32(HeaderSize)
        || qFromLittleEndian<quint32>(p + 28) != checksum(p, 28))
        return std::nullopt;
    JournalContents c;
    c.kind = qFromLittleEndian<quint32>(p + 24);
    const qint64 created = qFromLittleEndian<qint64>(p + 16);
    if (created > 0 && created < qint64(253402300799000)) // before the year 10000
        c.created = QDateTime::fromMSecsSinceEpoch(created);
    qsizetype at = HeaderSize;
    while (at < bytes.size()) {
        if (bytes.size() - at < EntryHead) {
            c.torn = true;
            break;
        }
        const quint32 length = qFromLittleEndian<quint32>(p + at);
        const quint16 type = qFromLittleEndian<quint16>(p + at + 4);
        const quint16 zero = qFromLittleEndian<quint16>(p + at + 6);
        const quint32 crc = qFromLittleEndian<quint32>(p + at + 8);
        // The order matters: the length is held against the remaining bytes before the checksum
        // runs over them. The sum covers the head's first 8 bytes and then the payload, as
        // append() computes it.
        if (length > MaxPayload || qint64(length) > bytes.size() - at - EntryHead || zero != 0
            || crc != checksum(p + at + EntryHead, qsizetype(length), checksum(p + at, 8))) {
            c.torn = true;
            break;
        }
        c.entries.push_back({type, bytes.mid(at + EntryHead, qsizetype(length))});
        // Entries lie end to end: a first entry at 32 with a 5-byte payload takes 17 bytes, so the
        // next begins at 49.
        at += EntryHead + qsizetype(length);
    }
    return c;
}

// --- files ---------------------------------------------------------------------------------

JournalFile::JournalFile(const QString &path, int fd, quint32 kind, qint64 end)
    : m_path(path), m_fd(fd), m_kind(kind), m_end(end)
{}

JournalFile::~JournalFile()
{
    abandon();
}

// The file is created under its temporary name, locked, given its header and synced before the
// rename, so a name ending in .jnl always comes with a complete header.
std::unique_ptr<JournalFile> JournalFile::begin(const QString &folder, quint32 kind)
{
    if (!QDir().mkpath(folder))
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot make the journal folder %1.").arg(folder));
    for (int attempt = 0;; ++attempt) {
        const QString base = QDir(folder).filePath(
            QStringLiteral("op-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        const QString fresh = base + NewSuffix;
        // O_EXCL makes a name already in use fail instead of opening someone else's journal;
        // another random name is then tried, up to eight times.
        const int fd = ::open(QFile::encodeName(fresh).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 8)
                continue;
            cannotWrite(fresh);
        }
        // Held from before the file bears its name: a recoverer never sees it without its writer.
        if (!tryLock(fd, WriterByte)) {
            ::close(fd);
            ::unlink(QFile::encodeName(fresh).constData());
            cannotWrite(fresh);
        }
        const QByteArray h = header(kind, QDateTime::currentMSecsSinceEpoch());
        const QString path = base + Suffix;
        if (!writeAll(fd, h.constData(), h.size(), 0) || ::fdatasync(fd) != 0
            || ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
            // The clean-up calls may change errno, which the message is built from.
            const int error = errno;
            ::close(fd);
            ::unlink(QFile::encodeName(fresh).constData());
            errno = error;
            cannotWrite(path);
        }
        syncFolder(folder);
        return std::unique_ptr<JournalFile>(new JournalFile(path, fd, kind, HeaderSize));
    }
}

// The entry is written at m_end, which moves on only after success, so a failed entry leaves the
// position where the last good one ended.
void JournalFile::append(quint16 type, const QByteArray &payload, bool sync)
{
    if (m_fd < 0 || m_broken)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("The journal %1 cannot be written to.").arg(m_path));
    char head[EntryHead];
    qToLittleEndian<quint32>(quint32(payload.size()), head);
    qToLittleEndian<quint16>(type, head + 4);
    qToLittleEndian<quint16>(0, head + 6);
    // The sum over the first 8 head bytes is carried on over the payload, so a changed length or
    // type is noticed as well as changed data.
    qToLittleEndian<quint32>(checksum(payload.constData(), payload.size(), checksum(head, 8)), head + 8);
    QByteArray entry;
    entry.reserve(EntryHead + payload.size());
    entry.append(head, EntryHead).append(payload);
    if (!writeAll(m_fd, entry.constData(), entry.size(), m_end) || (sync && ::fdatasync(m_fd) != 0)) {
        const int error = errno;
        // Half an entry would hide every entry after it from the reader.
        if (::ftruncate(m_fd, off_t(m_end)) != 0)
            m_broken = true;
        errno = error;
        cannotWrite(m_path);
    }
    m_end += entry.size();
}

void JournalFile::sync()
{
    if (m_fd >= 0 && ::fdatasync(m_fd) != 0)
        cannotWrite(m_path);
}

// Empty once the file has been let go, and also when its header does not check; the two look alike
// to the caller.
JournalContents JournalFile::contents() const
{
    if (m_fd < 0)
        return {};
    return parseJournal(readAll(m_fd)).value_or(JournalContents());
}

void JournalFile::finish()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so a recoverer waiting for it finds it gone.
    ::unlink(QFile::encodeName(m_path).constData());
    syncFolder(QFileInfo(m_path).absolutePath());
    ::close(m_fd);
    // Marks the journal as let go: append() then throws, and the destructor's abandon() has
    // nothing left to close.
    m_fd = -1;
}

// Also run by the destructor, so an operation left through an exception keeps its journal on the
// disk for recovery. Calling it again does nothing.
void JournalFile::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops its locks
    m_fd = -1;
}

// Each file is opened, queued for, tested for a living writer and checked to be still at its path,
// in that order; only then is it read and handed over.
PendingJournals PendingJournals::claim(const QString &folder, int waitMs)
{
    PendingJournals pending;
    const QDir dir(folder);
    if (!dir.exists())
        return pending;
    const QStringList names =
        dir.entryList({QStringLiteral("op-*") + Suffix, QStringLiteral("op-*") + NewSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue; // finished meanwhile
        // Recoverers queue on their byte; the writer's byte then tells whether the writer lives.
        QElapsedTimer clock;
        clock.start();
        bool queued = tryLock(fd, RecovererByte);
        // The pauses double from 1 ms up to 50 ms: 1, 2, 4, 8, 16, 32, 50, 50. With `waitMs` 0 the
        // lock is tried just once.
        for (int pause = 1; !queued && clock.elapsed() < waitMs; pause = std::min(pause * 2, 50)) {
            QThread::msleep(pause);
            queued = tryLock(fd, RecovererByte);
        }
        // The writer's byte is not waited for, since a living writer may hold it for as long as
        // its operation runs. Closing the file also gives up the place in the queue.
        if (!queued || !tryLock(fd, WriterByte)) {
            ::close(fd);
            ++pending.busy;
            continue;
        }
        // Another recoverer may have finished it while this one waited.
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        if (name.endsWith(NewSuffix)) {
            // Its writer died before it bore its name, so before the operation wrote anything.
            ::unlink(QFile::encodeName(path).constData());
            ::close(fd);
            continue;
        }
        const std::optional<JournalContents> contents = parseJournal(readAll(fd));
        // A journal whose header does not check is claimed all the same, with kind 0 and no
        // entries, so the caller gets to see it.
        const quint32 kind = contents ? contents->kind : 0;
        // From here the object owns the descriptor and with it both locks. The end position 0 is
        // provisional and is set below.
        pending.claimed.push_back(std::unique_ptr<JournalFile>(new JournalFile(path, fd, kind, 0)));
        JournalFile &claimed = *pending.claimed.back();
        // Further entries go after the last sound one; a torn tail is cut off first.
        qint64 end = HeaderSize;
        if (contents) {
            // Payloads of 5 and 20 bytes put the end at 32 + 17 + 32 = 81.
            for (const JournalEntry &e : contents->entries)
                end += EntryHead + e.payload.size();
        }
        claimed.m_end = end;
        // A tail that cannot be cut off bars further entries, though the sound ones can still be
        // read.
        if (contents && contents->torn && ::ftruncate(fd, off_t(end)) != 0)
            claimed.m_broken = true;
    }
    return pending;
}

std::vector<JournalContents> readJournals(const QString &folder, const QString &except)
{
    std::vector<JournalContents> journals;
    const QDir dir(folder);
    if (!dir.exists())
        return journals;
    // Only the file name is compared, so it does not matter how the caller spells the folder.
    const QString own = QFileInfo(except).fileName();
    // A journal still bearing its new name was begun, not yet written to.
    for (const QString &name : dir.entryList({QStringLiteral("op-*") + Suffix}, QDir::Files, QDir::Name)) {
        if (name == own)
            continue;
        const int fd = ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // finished meanwhile
        // No lock is taken, so a writer may be in the middle of an entry; that entry fails its
        // check and the result ends before it, with `torn` set.
        std::optional<JournalContents> contents = parseJournal(readAll(fd));
        ::close(fd);
        if (contents)
            journals.push_back(std::move(*contents));
    }
    return journals;
}

} // namespace remit
