/*
 * Reads and appends memos in block-structured files of two layouts, using positioned reads and
 * writes on a descriptor the object owns. The layout and block size are settled at opening; read()
 * then turns a block number into a byte offset and checks it against the file's current size.
 * write() takes the next free block from the file's header, stores the padded memo there and only
 * then moves the header's counter on. That counter is read from the file on each write and not
 * kept in memory, so two writers without a common lock would pick the same blocks.
 */
#include "platform/xbase/table/memo_file.h"

#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

namespace {

constexpr int HeaderLength = 512;
constexpr int DbtBlockSize = 512;
constexpr char DbtEnd = 0x1A;

[[noreturn]] void corrupt(const QString &path, const QString &why)
{
    throw XbaseError(XbaseError::TableCorrupt, QStringLiteral("Memo file %1 is invalid: %2.").arg(path, why));
}

[[noreturn]] void ioError(const QString &path, const char *what)
{
    throw XbaseError(XbaseError::AccessDenied,
                     QStringLiteral("Cannot %1 memo file %2: %3.")
                         .arg(QLatin1String(what), path, QString::fromLocal8Bit(strerror(errno))));
}

// Fills the whole buffer or fails: pread may deliver less than asked or be interrupted by a
// signal, so the loop goes on from where it stopped. Reaching the end of the file first counts as
// failure, which is how open() notices a file shorter than 8 bytes.
bool readAll(int fd, void *buffer, size_t size, off_t offset)
{
    auto *out = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t n = pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool writeAll(int fd, const void *buffer, size_t size, off_t offset)
{
    const auto *in = static_cast<const char *>(buffer);
    while (size > 0) {
        const ssize_t n = pwrite(fd, in, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// The first four bytes are the number of the next free block, little endian for Dbt and big endian
// for Fpt; nextFreeBlock() and write() must keep to the same byte orders.
QByteArray emptyHeader(MemoKind kind, int blockSize)
{
    QByteArray header(HeaderLength, '\0');
    auto *p = reinterpret_cast<uchar *>(header.data());
    if (kind == MemoKind::Dbt) {
        qToLittleEndian<quint32>(1, p);
        p[16] = 0x03;
    } else {
        // The 512 header bytes are rounded up to whole blocks: with 64-byte blocks the first memo
        // goes to block 8, with 1000-byte blocks to block 1.
        const quint32 first = quint32((HeaderLength + blockSize - 1) / blockSize);
        qToBigEndian<quint32>(first, p);
        qToBigEndian<quint16>(quint16(blockSize), p + 6);
    }
    return header;
}

} // namespace

MemoFile::MemoFile(const QString &path, int fd, MemoKind kind, int blockSize)
    : m_path(path), m_fd(fd), m_kind(kind), m_blockSize(blockSize)
{}

MemoFile::~MemoFile()
{
    ::close(m_fd);
}

std::unique_ptr<MemoFile> MemoFile::open(const QString &path, MemoKind kind, bool writable)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // A file this user may only read still opens, so its memos can be shown; the missing right
    // then surfaces in write().
    if (fd < 0 && writable && (errno == EACCES || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            throw XbaseError(XbaseError::FileNotFound,
                             QStringLiteral("Memo file %1 is missing or is invalid.").arg(path));
        ioError(path, "open");
    }
    uchar header[8];
    if (!readAll(fd, header, sizeof header, 0)) {
        ::close(fd);
        corrupt(path, QStringLiteral("no header"));
    }
    int blockSize = DbtBlockSize;
    if (kind == MemoKind::Fpt) {
        // The size is big endian at offset 6: the bytes 00 40 mean 64.
        blockSize = qFromBigEndian<quint16>(header + 6);
        if (blockSize == 0)
            blockSize = 1; // byte-wise allocation
    }
    return std::unique_ptr<MemoFile>(new MemoFile(path, fd, kind, blockSize));
}

void MemoFile::create(const QString &path, MemoKind kind, int blockSize)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot create memo file %1: %2.").arg(path, file.errorString()));
    const QByteArray header = emptyHeader(kind, kind == MemoKind::Dbt ? DbtBlockSize : blockSize);
    if (file.write(header) != header.size())
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot write memo file %1: %2.").arg(path, file.errorString()));
}

// Read from the file each time, because another workstation may have added memos since the last
// call.
quint32 MemoFile::nextFreeBlock() const
{
    uchar p[4];
    if (!readAll(m_fd, p, sizeof p, 0))
        corrupt(m_path, QStringLiteral("no header"));
    return m_kind == MemoKind::Dbt ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

QByteArray MemoFile::read(quint32 block) const
{
    if (block == 0)
        return {};
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        ioError(m_path, "read");
    // Widened before multiplying, since a 32-bit product would wrap for files past 4 GB.
    const off_t offset = off_t(block) * m_blockSize;
    // A block number comes from a record and may be damaged. With 64-byte blocks, 1 to 7 would
    // point into the header and are refused; 8, at offset 512, is the first accepted.
    if (offset < HeaderLength || offset >= st.st_size)
        corrupt(m_path, QStringLiteral("block %1 lies outside the file").arg(block));
    if (m_kind == MemoKind::Dbt) {
        QByteArray data;
        char chunk[DbtBlockSize];
        // This layout stores no length, so the memo is scanned block by block for its end byte;
        // the last chunk is shorter when the file does not end on a block boundary.
        for (off_t at = offset; at < st.st_size; at += DbtBlockSize) {
            const size_t n = size_t(qMin<off_t>(DbtBlockSize, st.st_size - at));
            if (!readAll(m_fd, chunk, n, at))
                corrupt(m_path, QStringLiteral("block %1 cannot be read").arg(block));
            const void *end = memchr(chunk, DbtEnd, n);
            if (end) {
                data.append(chunk, static_cast<const char *>(end) - chunk);
                return data;
            }
            data.append(chunk, qsizetype(n));
        }
        // No end byte before the end of the file: everything up to there is taken as the memo.
        return data;
    }
    uchar head[8];
    if (!readAll(m_fd, head, sizeof head, offset))
        corrupt(m_path, QStringLiteral("block %1 cannot be read").arg(block));
    const quint32 length = qFromBigEndian<quint32>(head + 4);
    // Checked before the buffer is allocated, so a damaged length cannot ask for gigabytes. The 8
    // is the memo's own head, which the length does not include.
    if (off_t(length) > st.st_size - offset - 8)
        corrupt(m_path, QStringLiteral("the memo at block %1 runs past the end").arg(block));
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    if (length && !readAll(m_fd, data.data(), length, offset + 8))
        corrupt(m_path, QStringLiteral("block %1 cannot be read").arg(block));
    return data;
}

quint32 MemoFile::write(const QByteArray &data, bool binary)
{
    if (data.isEmpty())
        return 0;
    QByteArray blocks;
    if (m_kind == MemoKind::Dbt) {
        // read() stops at the first such byte, so the memo would come back cut short.
        if (data.contains(DbtEnd))
            throw XbaseError(XbaseError::InvalidArgument,
                             QStringLiteral("A dBASE III memo cannot hold the byte 0x1A (memo file %1).").arg(m_path));
        blocks = data;
        blocks.append(DbtEnd).append(DbtEnd);
    } else {
        blocks.resize(8);
        auto *p = reinterpret_cast<uchar *>(blocks.data());
        qToBigEndian<quint32>(binary ? 0 : 1, p);
        qToBigEndian<quint32>(quint32(data.size()), p + 4);
        blocks.append(data);
    }
    // Whole blocks only: a 100-byte memo with its 8-byte head is 108 bytes, padded to 128, which
    // is two blocks of 64.
    const qsizetype padded = (blocks.size() + m_blockSize - 1) / m_blockSize * m_blockSize;
    blocks.append(QByteArray(padded - blocks.size(), '\0'));

    quint32 first = nextFreeBlock();
    const quint32 minimum = quint32((HeaderLength + m_blockSize - 1) / m_blockSize);
    // A counter pointing into the header would have the memo overwrite it, so it is raised to the
    // first block behind the header.
    if (first < minimum)
        first = minimum;
    const quint64 next = quint64(first) + quint64(padded / m_blockSize);
    if (next > 0xFFFFFFFFull || quint64(next) * quint64(m_blockSize) > quint64(std::numeric_limits<off_t>::max()))
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Memo file %1 is full.").arg(m_path));
    // The memo goes in before the counter moves. If the process stops between the two writes, the
    // counter still names these blocks and the next write uses them again.
    if (!writeAll(m_fd, blocks.constData(), size_t(blocks.size()), off_t(first) * m_blockSize))
        ioError(m_path, "write");
    uchar p[4];
    if (m_kind == MemoKind::Dbt)
        qToLittleEndian<quint32>(quint32(next), p);
    else
        qToBigEndian<quint32>(quint32(next), p);
    if (!writeAll(m_fd, p, sizeof p, 0))
        ioError(m_path, "write");
    return first;
}

void MemoFile::sync() const
{
    ::fsync(m_fd);
}

} // namespace remit
