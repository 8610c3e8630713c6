// Opening and reading a table: the header, the memo and index files beside it, the mapped rows.

#include "platform/xbase/table/table.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/file_swap.h"
#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/table/record_codec.h"
#include "platform/xbase/table/table_field_key.h"
#include "platform/xbase/table/table_order.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/table/table_write_lock.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

using namespace table_detail;

namespace {

bool preadAll(int fd, char *out, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = pread(fd, out, size_t(size), off_t(offset));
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

bool sameFile(int fd, const QString &path)
{
    struct stat opened {
    }, now{};
    return fstat(fd, &opened) == 0 && ::stat(QFile::encodeName(path).constData(), &now) == 0
        && opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
}

[[noreturn]] void inUse(const QString &path)
{
    throw XbaseError(XbaseError::FileInUseByAnother, QStringLiteral("File is in use by another user: %1.").arg(path));
}

} // namespace

KeyFunction fieldKeyBinder(const QString &expression, const Schema &schema, const char *codec)
{
    const int field = schema.indexOf(expression.trimmed());
    if (field < 0)
        return {};
    return FieldKey{field, QByteArray(codec)};
}

Table::Table(const QString &path, int fd, bool exclusive, bool readOnly, const TableOptions &options)
    : m_path(path), m_name(QFileInfo(path).completeBaseName()), m_fd(fd), m_exclusive(exclusive), m_readOnly(readOnly),
      m_lockTimeout(options.lockTimeoutMs), m_codePageOverride(options.codePage),
      m_binder(options.keyBinder ? options.keyBinder : KeyBinder(fieldKeyBinder)), m_locks(fd)
{}

Table::~Table()
{
    if (m_batch) {
        try {
            endBatch();
        } catch (const XbaseError &e) {
            qWarning("%s: a batch of changes did not finish: %s", qPrintable(m_path), qPrintable(e.message()));
        }
    }
    if (m_bulk) {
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
    const QString wanted = table_paths::withExtension(path);
    const bool exclusive = options.mode == OpenMode::Exclusive;
    for (int attempt = 0;; ++attempt) {
        const QString actual = table_paths::existing(wanted);
        if (actual.isEmpty())
            throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File %1 does not exist.").arg(wanted));
        FileSwap::recover(actual);
        const QByteArray native = QFile::encodeName(actual);
        bool readOnly = false;
        int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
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
        if (exclusive && readOnly) {
            ::close(fd);
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("File access is denied: %1 is read-only.").arg(actual));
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

std::unique_ptr<Table> Table::openLocked(const QString &path, int fd, bool exclusive, bool readOnly,
                                         const TableOptions &options)
{
    std::unique_ptr<Table> table(new Table(path, fd, exclusive, readOnly, options));
    table->load();
    return table;
}

void Table::load()
{
    QByteArray prefix(DbfHeader::PrefixLength, '\0');
    if (!preadAll(m_fd, prefix.data(), prefix.size(), 0))
        throw XbaseError(XbaseError::NotATable, QStringLiteral("%1 is not a table.").arg(m_path));
    const int length = DbfHeader::declaredLength(prefix);
    QByteArray bytes(qMax(length, DbfHeader::PrefixLength), '\0');
    if (!preadAll(m_fd, bytes.data(), bytes.size(), 0)) {
        DbfHeader::parse(prefix, m_path); // tells a file that is no table from a cut-off one
        throw XbaseError(XbaseError::TableCorrupt,
                         QStringLiteral("Table %1 has become corrupted: its header is cut short.").arg(m_path));
    }
    m_header = DbfHeader::parse(bytes, m_path);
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
    if (needed > st.st_size)
        throw XbaseError(
            XbaseError::TableCorrupt,
            QStringLiteral("Table %1 has become corrupted: the header counts %2 records, the file holds %3.")
                .arg(m_path)
                .arg(m_header.recordCount)
                .arg((st.st_size - m_header.headerLength) / m_header.recordLength));

    if (m_header.memoKind != MemoKind::None) {
        const QString memo = table_paths::existing(memoPath());
        if (memo.isEmpty())
            throw XbaseError(XbaseError::MemoFileMissing,
                             QStringLiteral("Memo file %1 is missing or is invalid.").arg(memoPath()));
        m_memo = MemoFile::open(memo, m_header.memoKind, !m_readOnly);
    }
    m_codec = std::make_unique<RecordCodec>(m_header, *m_codePage, m_memo.get());
    m_blank = m_codec->blankRecord();

    const QString index = table_paths::existing(indexPath());
    if (!index.isEmpty()) {
        m_index = IndexFile::open(index);
        m_indexUnusable = !m_index;
    }
    bindTags();
}

void Table::retryIndex()
{
    if (!m_indexUnusable)
        return;
    const QString index = table_paths::existing(indexPath());
    if (index.isEmpty())
        return;
    if (std::unique_ptr<IndexFile> found = IndexFile::open(index)) {
        m_index = std::move(found);
        m_indexUnusable = false;
        bindTags();
    }
}

void Table::bindTags()
{
    m_tags.clear();
    if (!m_index)
        return;
    for (const QString &tagName : m_index->tagNames()) {
        const IndexFile::TagInfo info = m_index->tagInfo(tagName);
        const QString expression = info.expression.isEmpty() ? info.name : info.expression;
        // A tag with a condition cannot be kept in step without it; such a tag stays unbound.
        KeyFunction key =
            info.filter.isEmpty() ? m_binder(expression, m_header.schema, m_codePage->codecName()) : KeyFunction();
        m_tags.push_back(
            std::make_unique<TableOrder>(&m_index, info.name, info.expression, info.descending, std::move(key)));
    }
}

QString Table::memoPath() const
{
    return table_paths::companion(m_path, m_header.memoKind == MemoKind::Dbt ? ".dbt" : ".fpt");
}

QString Table::indexPath() const
{
    return table_paths::companion(m_path, ".cdx");
}

int Table::codePage() const
{
    return m_codePage->number();
}

// --- reading ---------------------------------------------------------------------------------

void Table::unmap() const
{
    if (m_map)
        munmap(const_cast<char *>(m_map), size_t(m_mapLength));
    m_map = nullptr;
    m_mapLength = 0;
}

const char *Table::mapped(qint64 offset, qint64 length) const
{
    const qint64 end = offset + length;
    if (end > m_knownSize) {
        // Touching a mapped page past the end of the file would kill the process, so the size is
        // checked before anything beyond what was seen is read.
        struct stat st {};
        if (fstat(m_fd, &st) != 0 || st.st_size < end)
            throw XbaseError(
                XbaseError::TableCorrupt,
                QStringLiteral("Table %1 has become corrupted: it ends before byte %2.").arg(m_path).arg(end));
        m_knownSize = st.st_size;
    }
    if (end > m_mapLength) {
        unmap();
        const long page = sysconf(_SC_PAGESIZE);
        qint64 want = qMax(end, m_knownSize);
        want += want / 2 + (qint64(1) << 20);
        want = (want + page - 1) / page * page;
        // Writable where the table is: the header of every change goes through the mapping.
        void *map = mmap(nullptr, size_t(want), m_readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (map == MAP_FAILED)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot read %1: %2.").arg(m_path, systemError()));
        m_map = static_cast<const char *>(map);
        m_mapLength = want;
    }
    return m_map + offset;
}

quint32 Table::committedCount() const
{
    return qFromLittleEndian<quint32>(mapped(4, 4));
}

qint64 Table::recordCount() const
{
    if (m_bulk)
        return qint64(m_bulk->committed) + m_bulk->buffered;
    return committedCount();
}

void Table::checkRecno(qint64 recno) const
{
    if (recno < 1 || recno > recordCount())
        throw XbaseError(XbaseError::RecordOutOfRange,
                         QStringLiteral("Record is out of range: %1 in %2.").arg(recno).arg(m_name));
}

inline const char *Table::mappedRecord(qint64 recno, int at) const
{
    // The count is read from the mapping each time, so rows other workstations append (and
    // changes they make) show at once.
    if (m_bulk || !m_map || recno < 1 || recno > qint64(qFromLittleEndian<quint32>(m_map + 4)))
        return nullptr;
    const qint64 offset = m_header.recordOffset(recno);
    const qint64 end = offset + m_header.recordLength;
    if (end > m_knownSize || end > m_mapLength)
        return nullptr;
    // Rows are mostly read in record order, and a row rarely shares a cache line with the next:
    // asking for one a few rows ahead keeps a scan from waiting on memory at each row. The line
    // asked for is the one that holds byte `at` there (the field being read), as a row of a few
    // hundred bytes spans several lines and a scan reads the same fields of each.
    const qint64 ahead = offset + 8 * m_header.recordLength;
    if (ahead + at < m_mapLength)
        __builtin_prefetch(m_map + ahead + at);
    return m_map + offset;
}

const char *Table::recordBytes(qint64 recno) const
{
    if (const char *bytes = mappedRecord(recno))
        return bytes;
    checkRecno(recno);
    if (m_bulk && recno > qint64(m_bulk->committed))
        flushBulk(false);
    return mapped(m_header.recordOffset(recno), m_header.recordLength);
}

int Table::checkedField(int field) const
{
    if (field < 0 || field >= m_header.schema.count())
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Field %1 is not found in %2.").arg(field).arg(m_name));
    return field;
}

Record Table::read(qint64 recno) const
{
    return m_codec->decodeAll(recordBytes(recno));
}

Value Table::value(qint64 recno, int field) const
{
    if (field < 0 || field >= m_header.schema.count()) [[unlikely]]
        checkedField(field);
    const char *bytes = mappedRecord(recno, m_header.offsets[field]);
    return m_codec->decode(bytes ? bytes : recordBytes(recno), field);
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
    if (m_bulk)
        return m_header.schema.at(field).autoincNext;
    return qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(field) + 19, 4));
}

} // namespace remit
