/*
 * Opens a table file with its memo and index companions, reads rows through a shared memory
 * mapping, and writes them with pwrite. Opening retries until the locked descriptor is still the
 * file under that name, then loads the header, memo, codec and index tags in that order. A change
 * checks its preconditions, fits the values, takes the write lock, writes the row and then brings
 * the index keys into step. A bulk append holds one write lock throughout, gathers rows in a
 * buffer and leaves their index entries until the end, or until a change to a row needs them
 * sooner. The record count in the file decides which rows exist, so it is written after the rows
 * it counts.
 */
#include "platform/xbase/table.h"

#include "platform/os/paths.h"
#include "platform/xbase/code_page.h"
#include "platform/xbase/field_value.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/record_codec.h"
#include "platform/xbase/table_order.h"
#include "platform/xbase/xbase_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

namespace {

// Stands right behind the last row. The next append starts at the same offset and overwrites it,
// so only one remains after the data.
constexpr char EndOfData = 0x1A;
// A bulk append writes its buffer out once it reaches this size. The test comes after a row is
// added, so the buffer can grow past it by almost one record.
constexpr qsizetype BulkBlock = 1 << 20;

// Reads errno, so it has to be called before anything else can change it.
QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Fills the whole range or returns false, and false covers both a read error and a file that ends
// early. After a failure `out` may be partly filled.
bool preadAll(int fd, char *out, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = pread(fd, out, size_t(size), off_t(offset));
        // An interrupted call has transferred nothing, so it is repeated with the same arguments.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= n;
        offset += n;
    }
    return true;
}

// A table path without an extension means NAME.dbf, as on the platform.
QString withExtension(const QString &path)
{
    // Any suffix counts as an extension: "orders" becomes "orders.dbf", while "orders.old" stays
    // as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".dbf") : path;
}

// The file as it exists on disk whatever the case of its name; empty when there is none.
QString existingFile(const QString &path)
{
    // The exact spelling wins. The directory is searched only when no file has that very name.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString entry = Paths::findEntry(info.absolutePath(), info.fileName());
    return entry.isEmpty() ? QString() : info.absolutePath() + u'/' + entry;
}

// Compares inode and device together, because inode numbers are unique only within one device. A
// name that no longer exists gives false as well.
bool sameFile(int fd, const QString &path)
{
    struct stat opened {}, now {};
    return fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &now) == 0 &&
           opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
}

[[noreturn]] void inUse(const QString &path)
{
    throw XbaseError(XbaseError::FileInUseByAnother, QStringLiteral("File is in use by another user: %1.").arg(path));
}

} // namespace

// The default binder. It understands only an expression that is a plain field name; for anything
// else it returns an empty function, which leaves the tag unbound. The codec name is copied into
// the key function, so that function does not depend on the caller's pointer.
KeyFunction fieldKeyBinder(const QString &expression, const Schema &schema, const char *codec)
{
    const int field = schema.indexOf(expression.trimmed());
    if (field < 0)
        return {};
    const QByteArray codecName(codec);
    return [field, codecName](const Record &values) { return encodeKey(values.value(field), codecName.constData()); };
}

// Holds the table's write lock for one change (or a whole bulk append). Appends also take the
// shared side of the file lock, so they wait while another workstation holds the file lock.
class Table::WriteLock {
public:
    // Only the outermost lock touches the file. A bulk append holds depth 1, and an append inside
    // it merely raises the depth to 2 and back. An exclusive open needs no locks at all, but its
    // depth is still counted so that the destructor can count it down.
    WriteLock(Table &table, bool appending) : m_table(table)
    {
        if (m_table.m_writeDepth++ > 0 || m_table.m_exclusive)
            return;
        // A file lock or a record lock already holds the file byte, so the shared side is taken
        // only when neither is there. m_heldFileForWrite remembers that it was taken for writing.
        if (appending && !m_table.m_fileLocked && !m_table.m_lockedRecord) {
            if (!m_table.m_locks.lockFileShared(m_table.m_lockTimeout)) {
                // The destructor does not run for a constructor that throws, so the depth is put
                // back by hand.
                --m_table.m_writeDepth;
                throw XbaseError(XbaseError::FileInUseByAnother,
                                 QStringLiteral("File is in use by another user: %1 is locked.").arg(m_table.m_path));
            }
            m_table.m_heldFileForWrite = true;
        }
        if (!m_table.m_locks.lockWrite(m_table.m_lockTimeout)) {
            // Gives back the depth and, if it was taken above, the shared side of the file lock,
            // since no destructor will do it.
            release();
            throw XbaseError(XbaseError::FileInUseByAnother,
                             QStringLiteral("File is in use by another user: %1 stays locked for writing.").arg(m_table.m_path));
        }
    }
    ~WriteLock()
    {
        if (m_table.m_exclusive) {
            --m_table.m_writeDepth;
            return;
        }
        // The depth is still 1 here only for the outermost lock. The write lock goes first, then
        // release() deals with the file byte.
        if (m_table.m_writeDepth == 1)
            m_table.m_locks.unlockWrite();
        release();
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    void release()
    {
        if (--m_table.m_writeDepth > 0)
            return;
        if (m_table.m_heldFileForWrite) {
            m_table.m_heldFileForWrite = false;
            // A record or file lock taken while the write was under way relies on the same file
            // byte, so the byte is kept until unlock().
            if (!m_table.m_fileLocked && !m_table.m_lockedRecord)
                m_table.m_locks.unlockFile();
        }
    }

    Table &m_table;
};

// The state of a running bulk append. Rows 1 to `committed` are in the file, and the `buffered`
// rows that follow exist only in `buffer`. The lock lives as long as this object, so dropping it
// on an error also lets other writers in.
struct Table::Bulk {
    std::unique_ptr<WriteLock> lock;
    QByteArray buffer;
    quint32 committed = 0;   // rows in the header
    quint32 buffered = 0;    // rows in `buffer`, after them
    // The row count before the first new row. endBulk() compares it with the rows added to choose
    // between rebuilding and inserting.
    quint32 startCount = 0;
    // Once true, `entries` is finished with and append() puts each new key straight into the
    // index.
    bool indexCaughtUp = false;
    std::vector<std::vector<IndexFile::Entry>> entries; // per tag, not yet in the index
};

// Takes over `fd`, which close() gives back. It only stores settings: the header, code page and
// codec come from load(), which has to succeed before the table is used.
Table::Table(const QString &path, int fd, bool exclusive, bool readOnly, const TableOptions &options)
    : m_path(path),
      m_name(QFileInfo(path).completeBaseName()),
      m_fd(fd),
      m_exclusive(exclusive),
      m_readOnly(readOnly),
      m_lockTimeout(options.lockTimeoutMs),
      m_codePageOverride(options.codePage),
      m_binder(options.keyBinder ? options.keyBinder : KeyBinder(fieldKeyBinder)),
      m_locks(fd)
{
}

Table::~Table()
{
    if (m_bulk) {
        // An exception must not leave a destructor, so a failure to write the last rows ends as a
        // warning.
        try {
            endBulk();
        } catch (const XbaseError &e) {
            qWarning("%s: rows of a bulk append were not all written: %s", qPrintable(m_path), qPrintable(e.message()));
        }
    }
    close();
}

void Table::close()
{
    // The tags hold the address of m_index and the codec holds a plain pointer to the memo file,
    // so both go before what they point to.
    m_tags.clear();
    m_index.reset();
    m_codec.reset();
    m_memo.reset();
    unmap();
    if (m_fd >= 0)
        ::close(m_fd); // drops every lock of this open
    m_fd = -1;
}

std::unique_ptr<Table> Table::open(const QString &path, const TableOptions &options)
{
    const QString wanted = withExtension(path);
    const bool exclusive = options.mode == OpenMode::Exclusive;
    // At most four tries. On the fourth, a name that still vanishes is reported as not found, and
    // one that still changes under us as in use.
    for (int attempt = 0;; ++attempt) {
        const QString actual = existingFile(wanted);
        if (actual.isEmpty())
            throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File %1 does not exist.").arg(wanted));
        FileSwap::recover(actual);
        const QByteArray native = QFile::encodeName(actual);
        bool readOnly = false;
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        // Falls back to reading only when writing is refused by permissions or by a read-only file
        // system. Other errors are reported as they are.
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            readOnly = true;
        }
        if (fd < 0) {
            if (errno == ENOENT && attempt < 3)
                continue; // replaced by a swap between the look-up and the open
            throw XbaseError(errno == ENOENT ? XbaseError::FileNotFound : XbaseError::AccessDenied,
                             QStringLiteral("Cannot open %1: %2.").arg(actual, systemError()));
        }
        TableLocks locks(fd);
        // An exclusive open is there to change the table, so it is refused on a read-only file
        // instead of quietly becoming a reader.
        if (exclusive && readOnly) {
            ::close(fd);
            throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File access is denied: %1 is read-only.").arg(actual));
        }
        if (!(exclusive ? locks.openExclusive() : locks.openShared())) {
            ::close(fd);
            inUse(actual);
        }
        // A swap may have put a new file under this name between our open and our lock.
        if (sameFile(fd, actual))
            return openLocked(actual, fd, exclusive, readOnly, options);
        ::close(fd);
        if (attempt >= 3)
            inUse(actual);
    }
}

std::unique_ptr<Table> Table::openLocked(const QString &path, int fd, bool exclusive, bool readOnly, const TableOptions &options)
{
    // The table owns the descriptor before load() runs, so an exception from load() closes it and
    // drops its locks.
    std::unique_ptr<Table> table(new Table(path, fd, exclusive, readOnly, options));
    table->load();
    return table;
}

void Table::load()
{
    // The header is read twice: first a fixed prefix that tells the full length, then the whole of
    // it. The second read never asks for less than the prefix, even if the declared length is
    // smaller.
    QByteArray prefix(DbfHeader::PrefixLength, '\0');
    if (!preadAll(m_fd, prefix.data(), prefix.size(), 0))
        throw XbaseError(XbaseError::NotATable, QStringLiteral("%1 is not a table.").arg(m_path));
    const int length = DbfHeader::declaredLength(prefix);
    QByteArray bytes(qMax(length, DbfHeader::PrefixLength), '\0');
    if (!preadAll(m_fd, bytes.data(), bytes.size(), 0)) {
        DbfHeader::parse(prefix, m_path); // tells a file that is no table from a cut-off one
        throw XbaseError(XbaseError::TableCorrupt, QStringLiteral("Table %1 has become corrupted: its header is cut short.").arg(m_path));
    }
    m_header = DbfHeader::parse(bytes, m_path);
    // Zero means "not given" at each step: the caller's code page comes first, then the one the
    // header's mark stands for, then 1251.
    int number = m_codePageOverride;
    if (!number)
        number = CodePage::numberForMark(m_header.codePageMark);
    m_codePage = &CodePage::forNumber(number ? number : 1251);

    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot read %1: %2.").arg(m_path, systemError()));
    m_knownSize = st.st_size;
    // Rows are written before the count, so a count beyond the file's end is damage, not a crash.
    const qint64 needed = m_header.recordOffset(qint64(m_header.recordCount) + 1);
    // The offset of the row after the last is where the last row ends. With a 100-byte header,
    // 10-byte rows and a count of 3 the file needs 130 bytes; at 125 bytes it fails, and the
    // message says it holds 2. The end mark is not required.
    if (needed > st.st_size)
        throw XbaseError(XbaseError::TableCorrupt,
                         QStringLiteral("Table %1 has become corrupted: the header counts %2 records, the file holds %3.")
                             .arg(m_path)
                             .arg(m_header.recordCount)
                             .arg((st.st_size - m_header.headerLength) / m_header.recordLength));

    // A table whose header announces a memo file cannot be opened without it, whereas a missing
    // index file just means no tags.
    if (m_header.memoKind != MemoKind::None) {
        const QString memo = existingFile(memoPath());
        if (memo.isEmpty())
            throw XbaseError(XbaseError::MemoFileMissing, QStringLiteral("Memo file %1 is missing or is invalid.").arg(memoPath()));
        m_memo = MemoFile::open(memo, m_header.memoKind, !m_readOnly);
    }
    // Comes after the memo file is open, because the codec keeps a pointer to it.
    m_codec = std::make_unique<RecordCodec>(m_header, *m_codePage, m_memo.get());

    if (m_header.format == DbfFormat::Visual) {
        const QString index = existingFile(indexPath());
        if (!index.isEmpty())
            m_index = IndexFile::open(index);
    }
    bindTags();
}

// Rebuilds the tag list from the index. The order of m_tags matters from here on: key lists and
// bulk entries are matched to tags by position.
void Table::bindTags()
{
    m_tags.clear();
    if (!m_index)
        return;
    for (const QString &tagName : m_index->tagNames()) {
        const IndexFile::TagInfo info = m_index->tagInfo(tagName);
        // A tag without an expression is keyed by the field that bears its name.
        const QString expression = info.expression.isEmpty() ? info.name : info.expression;
        // A tag with a condition cannot be kept in step without it; such a tag stays unbound.
        KeyFunction key = info.filter.isEmpty() ? m_binder(expression, m_header.schema, m_codePage->codecName()) : KeyFunction();
        m_tags.push_back(std::make_unique<TableOrder>(&m_index, info.name, info.expression, info.descending, std::move(key)));
    }
}

QString Table::memoPath() const
{
    // Only the last suffix is replaced: "a.b.dbf" leads to "a.b.fpt", or to "a.b.dbt" for the Dbt
    // kind.
    const QFileInfo info(m_path);
    const char *ext = m_header.memoKind == MemoKind::Dbt ? ".dbt" : ".fpt";
    return info.absolutePath() + u'/' + info.completeBaseName() + QLatin1String(ext);
}

QString Table::indexPath() const
{
    const QFileInfo info(m_path);
    const QString path = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".cdx");
    const QString existing = existingFile(path);
    // Gives the name as it is spelled on disk if there is such a file, otherwise the lower-case
    // name, which need not exist.
    return existing.isEmpty() ? path : existing;
}

int Table::codePage() const
{
    return m_codePage->number();
}

// --- reading ---------------------------------------------------------------------------------

void Table::unmap() const
{
    // Every pointer that mapped() has handed out is dead after this.
    if (m_map)
        munmap(const_cast<char *>(m_map), size_t(m_mapLength));
    m_map = nullptr;
    m_mapLength = 0;
}

// The pointer holds only until a later call has to map anew, so callers that go on to write copy
// the bytes first.
const char *Table::mapped(qint64 offset, qint64 length) const
{
    const qint64 end = offset + length;
    // m_knownSize saves a system call on each read. Only a range beyond it asks for the file's
    // present size, which also picks up rows appended by others.
    if (end > m_knownSize) {
        // Touching a mapped page past the end of the file would kill the process, so the size is
        // checked before anything beyond what was seen is read.
        struct stat st {};
        if (fstat(m_fd, &st) != 0 || st.st_size < end)
            throw XbaseError(XbaseError::TableCorrupt,
                             QStringLiteral("Table %1 has become corrupted: it ends before byte %2.").arg(m_path).arg(end));
        m_knownSize = st.st_size;
    }
    if (end > m_mapLength) {
        unmap();
        const long page = sysconf(_SC_PAGESIZE);
        // Maps half as much again plus 1 MiB, rounded up to whole pages, so that a growing file is
        // not mapped anew for every append. For 10,000 bytes and 4096-byte pages that is 10,000 +
        // 5,000 + 1,048,576 = 1,063,576, rounded up to 1,064,960.
        qint64 want = qMax(end, m_knownSize);
        want += want / 2 + (qint64(1) << 20);
        want = (want + page - 1) / page * page;
        void *map = mmap(nullptr, size_t(want), PROT_READ, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot read %1: %2.").arg(m_path, systemError()));
        m_map = static_cast<const char *>(map);
        m_mapLength = want;
    }
    return m_map + offset;
}

quint32 Table::committedCount() const
{
    // Read from the file at each call and not from m_header, because other workstations append
    // too.
    return qFromLittleEndian<quint32>(mapped(4, 4));
}

qint64 Table::recordCount() const
{
    // During a bulk append the buffered rows count as present, so their numbers are valid before
    // they reach the file.
    if (m_bulk)
        return qint64(m_bulk->committed) + m_bulk->buffered;
    return committedCount();
}

void Table::checkRecno(qint64 recno) const
{
    // Numbers start at 1, so an empty table refuses every record number.
    if (recno < 1 || recno > recordCount())
        throw XbaseError(XbaseError::RecordOutOfRange, QStringLiteral("Record is out of range: %1 in %2.").arg(recno).arg(m_name));
}

const char *Table::recordBytes(qint64 recno) const
{
    checkRecno(recno);
    // A buffered row has no bytes in the file yet, so the buffer is written first. With 100 rows
    // committed and 5 buffered, asking for row 103 writes all five. The index can wait, since
    // reading a row does not use it.
    if (m_bulk && recno > qint64(m_bulk->committed))
        flushBulk(false);
    return mapped(m_header.recordOffset(recno), m_header.recordLength);
}

int Table::checkedField(int field) const
{
    if (field < 0 || field >= m_header.schema.count())
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Field %1 is not found in %2.").arg(field).arg(m_name));
    return field;
}

Record Table::read(qint64 recno) const
{
    return m_codec->decodeAll(recordBytes(recno));
}

Value Table::value(qint64 recno, int field) const
{
    return m_codec->decode(recordBytes(recno), checkedField(field));
}

bool Table::isDeleted(qint64 recno) const
{
    return RecordCodec::isDeleted(recordBytes(recno));
}

qint32 Table::nextAutoinc(int field) const
{
    checkedField(field);
    if (!m_header.schema.at(field).isAutoinc())
        return 0;
    // While a bulk append runs, the number in memory is ahead of the one in the file. A field that
    // is not automatic gives 0.
    if (m_bulk)
        return m_header.schema.at(field).autoincNext;
    return qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(field) + 19, 4));
}

// --- writing ---------------------------------------------------------------------------------

void Table::requireWritable() const
{
    if (m_readOnly)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File %1 is read-only.").arg(m_path));
}

void Table::requireExclusive(const char *command) const
{
    if (!m_exclusive)
        throw XbaseError(XbaseError::ExclusiveRequired,
                         QStringLiteral("File must be opened exclusively: %1 of %2.").arg(QLatin1String(command), m_path));
}

// One unbound tag is enough to refuse every change, because its keys could not follow the rows.
void Table::requireBoundTags() const
{
    for (const auto &tag : m_tags) {
        if (!tag->isBound())
            throw XbaseError(XbaseError::IndexDoesNotMatch,
                             QStringLiteral("The key of index tag %1 of %2 (%3) cannot be evaluated, so the table cannot be changed.")
                                 .arg(tag->name(), m_name, tag->expression()));
    }
}

void Table::writeBytes(const void *data, qint64 size, qint64 offset) const
{
    const char *in = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = pwrite(m_fd, in, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot write %1: %2.").arg(m_path, systemError()));
        in += n;
        size -= n;
        offset += n;
    }
    // After the loop `offset` is the end of what was written, so mapped() can reach our own new
    // rows without asking for the size again.
    m_knownSize = qMax(m_knownSize, offset);
}

// Writes the date of the change, the record count and the next automatic numbers in one go.
void Table::writeHeader(quint32 count)
{
    // Eight bytes cover the date and the count. With automatic fields the range stretches to the
    // last such descriptor, and what lies between is copied from the file and written back
    // unchanged. The write lock must be held, or numbers given out by another workstation would be
    // overwritten.
    int end = 8;
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            end = m_header.descriptorOffset(i) + 24;
    }
    QByteArray bytes(mapped(0, end), end);
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    const QDate today = QDate::currentDate();
    // The year is kept in one byte, counted from 1900: 2000 is stored as 100.
    p[1] = uchar(today.year() - 1900);
    p[2] = uchar(today.month());
    p[3] = uchar(today.day());
    qToLittleEndian<quint32>(count, p + 4);
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            qToLittleEndian<qint32>(m_header.schema.at(i).autoincNext, p + m_header.descriptorOffset(i) + 19);
    }
    // The first byte of the file is left alone. Without automatic fields, bytes 1 to 7 are
    // written.
    writeBytes(bytes.constData() + 1, end - 1, 1);
    m_header.recordCount = count;
}

// Gives the row the current number and moves the counter on by the step: with 7 and a step of 2
// the row gets 7 and the counter becomes 9. A single append reads the counter from the file, as
// others may have moved it; a bulk append counts in memory. writeHeader() stores the result.
void Table::assignAutoinc(Record &values, bool fromDisk)
{
    for (int i = 0; i < m_header.schema.count(); ++i) {
        Field &f = m_header.schema[i];
        if (!f.isAutoinc())
            continue;
        if (fromDisk)
            f.autoincNext = qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(i) + 19, 4));
        // Computed in 64 bits so that the sum cannot wrap. A number whose successor would not fit
        // is refused too: at 2147483647 with a step of 1 the append fails.
        const qint64 next = qint64(f.autoincNext) + f.autoincStep;
        if (next > std::numeric_limits<qint32>::max())
            throw XbaseError(XbaseError::NumericOverflow,
                             QStringLiteral("Numeric overflow: the automatic numbers of %1.%2 are used up.").arg(m_name, f.name));
        values[i] = Value(f.autoincNext);
        f.autoincNext = qint32(next);
    }
}

// Returns exactly one value per field: surplus values are dropped and missing ones become blank.
// This holds for write() too, so a short record blanks the remaining fields of an existing row.
Record Table::fitted(const Record &values, bool appending) const
{
    const Schema &schema = m_header.schema;
    Record out;
    out.reserve(schema.count());
    for (int i = 0; i < schema.count(); ++i) {
        const Field &f = schema.at(i);
        // An appended row gets its automatic numbers from the table, whatever the caller put there.
        if (i >= values.size() || (appending && f.isAutoinc()))
            out.append(blankOf(f));
        else
            out.append(fitToField(f, values.at(i)));
    }
    return out;
}

Record Table::keyInput(const Record &row, bool deleted) const
{
    // The values as the file will give them back: text through the code page (a character it
    // lacks comes back as '?'), so the key stored now is the key a later change computes.
    Record input = row;
    for (int i = 0; i < input.size(); ++i) {
        const Field &f = m_header.schema.at(i);
        if (!f.binary && input.at(i).isText() && !input.at(i).isNull()) {
            const QString text = input.at(i).text();
            const QString stored = m_codePage->decode(m_codePage->encode(text));
            if (stored != text)
                input[i] = input.at(i).type() == Value::Type::Memo ? Value::memo(stored) : Value(stored);
        }
    }
    // The deletion flag follows the last field, so a key function finds it at the index equal to
    // the field count.
    input.append(Value(deleted));
    return input;
}

// The same input taken from a stored row. Its text has been through the code page already, so it
// needs no round trip.
Record Table::keyInput(const QByteArray &record) const
{
    Record input = m_codec->decodeAll(record.constData());
    input.append(Value(RecordCodec::isDeleted(record.constData())));
    return input;
}

// The key at position i belongs to m_tags[i]; insertKeys() and updateKeys() rely on that.
std::vector<QByteArray> Table::keysOf(const Record &input) const
{
    std::vector<QByteArray> keys;
    keys.reserve(m_tags.size());
    for (const auto &tag : m_tags)
        keys.push_back(tag->keyOf(input));
    return keys;
}

void Table::insertKeys(const std::vector<QByteArray> &keys, qint64 recno)
{
    for (size_t i = 0; i < m_tags.size(); ++i)
        m_index->insert(m_tags[i]->name(), keys[i], recno);
}

void Table::updateKeys(const std::vector<QByteArray> &before, const std::vector<QByteArray> &after, qint64 recno)
{
    for (size_t i = 0; i < m_tags.size(); ++i) {
        // A change that leaves a tag's key alone costs that tag nothing.
        if (before[i] == after[i])
            continue;
        // A missing old entry means the index was damaged already; the new one goes in regardless.
        m_index->remove(m_tags[i]->name(), before[i], recno);
        m_index->insert(m_tags[i]->name(), after[i], recno);
    }
}

qint64 Table::append(const Record &values)
{
    requireWritable();
    requireBoundTags();
    // Done before the lock, so a value that does not fit its field fails without making anyone
    // wait.
    Record row = fitted(values, true);
    WriteLock lock(*this, true);
    QByteArray record = m_codec->blankRecord();
    if (m_bulk) {
        assignAutoinc(row, false);
        for (int i = 0; i < row.size(); ++i)
            m_codec->encode(record.data(), i, row.at(i));
        // Counts the rows still in the buffer: with 100 committed and 4 buffered the new row is
        // 105.
        const qint64 recno = qint64(m_bulk->committed) + m_bulk->buffered + 1;
        if (!m_tags.empty()) {
            const std::vector<QByteArray> keys = keysOf(keyInput(row, false));
            // After a catch-up nothing looks at the pending lists again, so the key has to go into
            // the index now.
            if (m_bulk->indexCaughtUp) {
                insertKeys(keys, recno);
            } else {
                for (size_t i = 0; i < keys.size(); ++i)
                    m_bulk->entries[i].emplace_back(keys[i], recno);
            }
        }
        m_bulk->buffer.append(record);
        ++m_bulk->buffered;
        if (m_bulk->buffer.size() >= BulkBlock)
            flushBulk(false);
        return recno;
    }
    // Read under the lock, since another workstation may have appended while we waited.
    const quint32 count = committedCount();
    assignAutoinc(row, true);
    for (int i = 0; i < row.size(); ++i)
        m_codec->encode(record.data(), i, row.at(i));
    const std::vector<QByteArray> keys = m_tags.empty() ? std::vector<QByteArray>() : keysOf(keyInput(row, false));
    const qint64 recno = qint64(count) + 1;
    // The row and the end mark first, the count after: until the count says so, the row is not there.
    record.append(EndOfData);
    writeBytes(record.constData(), record.size(), m_header.recordOffset(recno));
    writeHeader(quint32(recno));
    // Keys go in last, so the index does not name a record that the count leaves out.
    insertKeys(keys, recno);
    return recno;
}

void Table::writeRecord(qint64 recno, const QByteArray &record, const QByteArray &old)
{
    // A row that comes out byte for byte the same touches neither the table nor the index.
    if (record == old)
        return;
    const bool indexed = !m_tags.empty();
    // Both sets of keys are computed before the row is written, so a key that fails to evaluate
    // leaves the row as it was.
    const std::vector<QByteArray> before = indexed ? keysOf(keyInput(old)) : std::vector<QByteArray>();
    const std::vector<QByteArray> after = indexed ? keysOf(keyInput(record)) : std::vector<QByteArray>();
    writeBytes(record.constData(), record.size(), m_header.recordOffset(recno));
    if (indexed)
        updateKeys(before, after, recno);
}

void Table::write(qint64 recno, const Record &values)
{
    requireWritable();
    requireBoundTags();
    checkRecno(recno);
    const Record row = fitted(values, false);
    WriteLock lock(*this, false);
    // The row may have been added by the running bulk append. Its old key must be in the index
    // before updateKeys() can replace it, so the pending entries are inserted as well.
    if (m_bulk)
        flushBulk(true);
    const char *bytes = recordBytes(recno);
    // A copy, because the mapping shows the new bytes once they are written and the old ones are
    // still needed for comparison and for the old keys.
    const QByteArray old(bytes, m_header.recordLength);
    QByteArray record = old;
    for (int i = 0; i < row.size(); ++i)
        m_codec->encode(record.data(), i, row.at(i), old.constData());
    writeRecord(recno, record, old);
}

void Table::setValue(qint64 recno, int field, const Value &value)
{
    requireWritable();
    requireBoundTags();
    checkRecno(recno);
    checkedField(field);
    const Value fittedValue = fitToField(m_header.schema.at(field), value);
    WriteLock lock(*this, false);
    if (m_bulk)
        flushBulk(true);
    const char *bytes = recordBytes(recno);
    const QByteArray old(bytes, m_header.recordLength);
    QByteArray record = old;
    m_codec->encode(record.data(), field, fittedValue, old.constData());
    writeRecord(recno, record, old);
}

void Table::setDeleted(qint64 recno, bool deleted)
{
    requireWritable();
    requireBoundTags();
    checkRecno(recno);
    WriteLock lock(*this, false);
    if (m_bulk)
        flushBulk(true);
    const char *bytes = recordBytes(recno);
    const QByteArray old(bytes, m_header.recordLength);
    QByteArray record = old;
    // The deletion mark is the first byte of the row. The change goes through writeRecord() like
    // any other, because the flag is part of the key input and a key may depend on it.
    record[0] = deleted ? '*' : ' ';
    writeRecord(recno, record, old);
}

// --- bulk appends ----------------------------------------------------------------------------

Table::BulkAppend::BulkAppend(Table &table) : m_table(&table)
{
    m_table->beginBulk();
}

Table::BulkAppend::~BulkAppend()
{
    // Null once finish() has been called. Without finish() the rows are still written here, but an
    // error only reaches the log.
    if (!m_table)
        return;
    try {
        m_table->endBulk();
    } catch (const XbaseError &e) {
        qWarning("%s: a bulk append did not finish: %s", qPrintable(m_table->path()), qPrintable(e.message()));
    }
}

void Table::BulkAppend::finish()
{
    Table *table = m_table;
    // Cleared first, so that if endBulk() throws the destructor does not try again. Call finish()
    // once.
    m_table = nullptr;
    table->endBulk();
}

void Table::beginBulk()
{
    requireWritable();
    requireBoundTags();
    if (m_bulk)
        throw XbaseError(XbaseError::CommandNotAllowed, QStringLiteral("A bulk append into %1 is running already.").arg(m_path));
    // Built in a local and moved into m_bulk only when complete: if a step throws, the lock is
    // released and no bulk append is left running.
    auto bulk = std::make_unique<Bulk>();
    bulk->lock = std::make_unique<WriteLock>(*this, true);
    bulk->committed = committedCount();
    // Taken after the lock, so no other workstation can add rows between this count and ours.
    bulk->startCount = bulk->committed;
    bulk->entries.resize(m_tags.size());
    // The fullest buffer is one byte short of the block, plus one record, plus the end mark, which
    // is exactly this size.
    bulk->buffer.reserve(BulkBlock + m_header.recordLength);
    // The automatic numbers are counted in memory while the lock is held and written with each block.
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            m_header.schema[i].autoincNext = qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(i) + 19, 4));
    }
    m_bulk = std::move(bulk);
}

// Const because reading a buffered row has to write it first. Moves the buffer into the file and,
// on request, the pending keys into the index.
void Table::flushBulk(bool catchUpIndex) const
{
    auto *self = const_cast<Table *>(this);
    Bulk &bulk = *m_bulk;
    if (bulk.buffered) {
        bulk.buffer.append(EndOfData);
        // Rows and end mark first, the count after, as in a single append. With 100 committed and
        // 5 buffered the block starts at row 101 and the count becomes 105. The next block
        // overwrites this end mark.
        writeBytes(bulk.buffer.constData(), bulk.buffer.size(), m_header.recordOffset(qint64(bulk.committed) + 1));
        self->writeHeader(bulk.committed + bulk.buffered);
        bulk.committed += bulk.buffered;
        bulk.buffered = 0;
        bulk.buffer.clear();
    }
    if (catchUpIndex && !bulk.indexCaughtUp) {
        for (size_t t = 0; t < m_tags.size(); ++t) {
            for (const IndexFile::Entry &e : bulk.entries[t])
                m_index->insert(m_tags[t]->name(), e.first, e.second);
            bulk.entries[t].clear();
        }
        bulk.indexCaughtUp = true;
    }
}

void Table::endBulk()
{
    if (!m_bulk)
        return;
    flushBulk(false);
    // From here on the table reads as usual from the file. An exception below drops the local
    // object and its lock, and the bulk append does not stay open.
    std::unique_ptr<Bulk> bulk = std::move(m_bulk);
    if (!bulk->indexCaughtUp) {
        const qint64 added = qint64(bulk->committed) - bulk->startCount;
        for (size_t t = 0; t < m_tags.size(); ++t) {
            std::vector<IndexFile::Entry> &entries = bulk->entries[t];
            // With 1000 old rows, 1000 new ones rebuild the tag and 999 are inserted singly. A
            // table that started empty takes the rebuild.
            if (added >= qint64(bulk->startCount)) {
                // More new rows than old ones: building the tag anew beats inserting one by one.
                std::vector<IndexFile::Entry> all;
                all.reserve(size_t(bulk->committed));
                for (qint64 r = 1; r <= qint64(bulk->startCount); ++r) {
                    // The old rows' keys are computed from their stored bytes; those of the new
                    // rows were gathered during the append.
                    const QByteArray record(recordBytes(r), m_header.recordLength);
                    all.emplace_back(m_tags[t]->keyOf(keyInput(record)), r);
                }
                all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
                const IndexFile::TagInfo info = m_index->tagInfo(m_tags[t]->name());
                m_index->buildTag(info, std::move(all));
            } else {
                // In key order, neighbouring keys go into the index one after the other.
                std::sort(entries.begin(), entries.end());
                for (const IndexFile::Entry &e : entries)
                    m_index->insert(m_tags[t]->name(), e.first, e.second);
            }
        }
    }
    // Held until every tag is done, so that no other writer starts while the index still lacks new
    // rows.
    bulk->lock.reset();
}

// --- locks -----------------------------------------------------------------------------------

bool Table::lockRecord(qint64 recno)
{
    checkRecno(recno);
    // A file lock covers every record, so nothing more is needed.
    if (m_fileLocked || m_lockedRecord == recno)
        return true;
    // An exclusive open has nobody to keep out; the number is only remembered for
    // isRecordLocked().
    if (m_exclusive) {
        m_lockedRecord = recno;
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    const bool holdsFileByte = m_lockedRecord != 0 || m_heldFileForWrite;
    // The shared side of the file byte keeps a file lock out while any record lock is held.
    if (!holdsFileByte && !m_locks.lockFileShared(m_lockTimeout))
        return false;
    // Both waits share one timeout: if the file byte took 3000 of 5000 ms, the record gets the
    // remaining 2000. The new record is locked before the old one is let go, so a failure leaves
    // the earlier lock in place.
    if (!m_locks.lockRecord(recno, int(qMax<qint64>(0, m_lockTimeout - clock.elapsed())))) {
        // Gives back the file byte only if this call took it; otherwise an earlier lock or a
        // running write still needs it.
        if (!holdsFileByte)
            m_locks.unlockFile();
        return false;
    }
    // One record lock at a time: gaining a new one ends the one before.
    if (m_lockedRecord)
        m_locks.unlockRecord(m_lockedRecord);
    m_lockedRecord = recno;
    return true;
}

bool Table::lockFile()
{
    if (m_fileLocked)
        return true;
    // An exclusive open skips the system lock and only notes the state. A record lock held before
    // stays noted, and unlock() ends both.
    if (!m_exclusive && !m_locks.lockFileExclusive(m_lockTimeout))
        return false;
    m_fileLocked = true;
    return true;
}

void Table::unlock()
{
    if (!m_exclusive) {
        if (m_lockedRecord)
            m_locks.unlockRecord(m_lockedRecord);
        // A record lock holds the file byte too, so the byte is dealt with in either case.
        if (m_fileLocked || m_lockedRecord) {
            // A bulk append still needs the shared side; a write lock turns back into it at once.
            if (m_heldFileForWrite)
                m_locks.lockFileShared(0);
            else
                m_locks.unlockFile();
        }
    }
    m_lockedRecord = 0;
    m_fileLocked = false;
}

bool Table::isRecordLocked(qint64 recno) const
{
    // m_lockedRecord is 0 when no record is locked, so record 0 must be ruled out or it would seem
    // locked.
    return m_fileLocked || (recno != 0 && recno == m_lockedRecord);
}

} // namespace remit
