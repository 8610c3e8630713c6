// Changes of a table's rows: append, replace, delete and recall, each under the write lock and
// with the tags kept in step.

#include "platform/xbase/table/table.h"

#include "platform/xbase/index/index_entry_check.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/table/record_codec.h"
#include "platform/xbase/table/table_field_key.h"
#include "platform/xbase/table/table_order.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/table/table_write_lock.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QtEndian>

#include <fcntl.h>

#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

namespace remit {

using namespace table_detail;

void Table::requireWritable() const
{
    if (m_readOnly)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File %1 is read-only.").arg(m_path));
}

void Table::requireExclusive(const char *command) const
{
    if (m_batch)
        refuseInBatch(command);
    if (!m_exclusive)
        throw XbaseError(
            XbaseError::ExclusiveRequired,
            QStringLiteral("File must be opened exclusively: %1 of %2.").arg(QLatin1String(command), m_path));
}

void Table::requireBoundTags() const
{
    for (const auto &tag : m_tags) {
        if (!tag->isBound())
            throw XbaseError(
                XbaseError::IndexDoesNotMatch,
                QStringLiteral(
                    "The key of index tag %1 of %2 (%3) cannot be evaluated, so the table cannot be changed.")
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
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot write %1: %2.").arg(m_path, systemError()));
        in += n;
        size -= n;
        offset += n;
    }
    m_knownSize = qMax(m_knownSize, offset);
}

// A row that is there already is changed through the shared mapping of the file, the page every
// open of it reads, as the header is: a change of a row costs no call into the system.
void Table::writeInPlace(const char *data, qint64 size, qint64 offset)
{
    char *at = const_cast<char *>(mapped(offset, size));
    std::memcpy(at, data, size_t(size));
}

// Writes the next automatic numbers, the date of the change and the record count. They go through
// the shared mapping of the file, the very page every open of it reads, so a change costs no call
// into the system for its header; the count is stored last, in one aligned store, so a reader that
// sees it sees the row it counts.
void Table::writeHeader(quint32 count)
{
    int end = 8;
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            end = m_header.descriptorOffset(i) + 24;
    }
    auto *p = reinterpret_cast<uchar *>(const_cast<char *>(mapped(0, end)));
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            qToLittleEndian<qint32>(m_header.schema.at(i).autoincNext, p + m_header.descriptorOffset(i) + 19);
    }
    // The local date costs a time-zone look-up; a minute old is fresh enough for the header.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!m_today.isValid() || now - m_todayTakenAt > 60000) {
        m_today = QDate::currentDate();
        m_todayTakenAt = now;
    }
    p[1] = uchar(m_today.year() - 1900);
    p[2] = uchar(m_today.month());
    p[3] = uchar(m_today.day());
    qToLittleEndian<quint32>(count, p + 4);
    m_header.recordCount = count;
}

void Table::assignAutoinc(Record &values, bool fromDisk)
{
    for (int i = 0; i < m_header.schema.count(); ++i) {
        Field &f = m_header.schema[i];
        if (!f.isAutoinc())
            continue;
        if (fromDisk)
            f.autoincNext = qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(i) + 19, 4));
        const qint64 next = qint64(f.autoincNext) + f.autoincStep;
        if (next > std::numeric_limits<qint32>::max())
            throw XbaseError(
                XbaseError::NumericOverflow,
                QStringLiteral("Numeric overflow: the automatic numbers of %1.%2 are used up.").arg(m_name, f.name));
        values[i] = Value(f.autoincNext);
        f.autoincNext = qint32(next);
    }
}

void Table::fitInto(Record &out, const Record &values, bool appending) const
{
    const Schema &schema = m_header.schema;
    // Assigned in place: a row buffer kept from call to call is not made anew for every append.
    out.resize(schema.count());
    for (int i = 0; i < schema.count(); ++i) {
        const Field &f = schema.at(i);
        // An appended row gets its automatic numbers from the table, whatever the caller put there.
        if (i >= values.size() || (appending && f.isAutoinc()))
            out[i] = blankOf(f);
        else if (appending && f.type == 'C' && values.at(i).type() == Value::Type::Char && !values.at(i).isNull())
            out[i] = values.at(i); // the encoding cuts and pads it; keyInput() does for the keys
        else
            out[i] = fitToField(f, values.at(i));
    }
}

Record Table::fitted(const Record &values, bool appending) const
{
    Record out;
    fitInto(out, values, appending);
    return out;
}

Record Table::keyInput(const Record &row, bool deleted) const
{
    // The values as the file will give them back: text through the code page (a character it
    // lacks comes back as '?'), so the key stored now is the key a later change computes.
    Record input = row;
    for (int i = 0; i < input.size(); ++i) {
        const Field &f = m_header.schema.at(i);
        if (f.type == 'C' && input.at(i).isText() && !input.at(i).isNull() && input.at(i).text().size() != f.width) {
            QString text = input.at(i).text();
            text.resize(f.width, u' '); // as the field holds it
            input[i] = Value(std::move(text));
        }
        if (!f.binary && input.at(i).isText() && !input.at(i).isNull()) {
            const QString text = input.at(i).text();
            const QString stored = m_codePage->decode(m_codePage->encode(text));
            if (stored != text)
                input[i] = input.at(i).type() == Value::Type::Memo ? Value::memo(stored) : Value(stored);
        }
    }
    input.append(Value(deleted));
    return input;
}

Record Table::keyInput(const char *record) const
{
    Record input = m_codec->decodeAll(record);
    input.append(Value(RecordCodec::isDeleted(record)));
    return input;
}

QByteArray Table::keyOf(const TableOrder &tag, const char *record) const
{
    const FieldKey *key = tag.fieldKey();
    if (key && key->field >= 0 && key->field < m_header.schema.count())
        return m_codec->keyOf(record, key->field, key->codec.constData());
    return tag.keyOf(keyInput(record));
}

std::vector<QByteArray> Table::keysOf(const char *record, const Record *values) const
{
    std::vector<QByteArray> keys;
    keys.reserve(m_tags.size());
    std::optional<Record> input; // made once, for the tags that need the whole row
    for (const auto &tag : m_tags) {
        const FieldKey *key = tag->fieldKey();
        if (key && key->field >= 0 && key->field < m_header.schema.count()) {
            keys.push_back(m_codec->keyOf(record, key->field, key->codec.constData()));
            continue;
        }
        if (!input)
            input = values ? keyInput(*values, RecordCodec::isDeleted(record)) : keyInput(record);
        keys.push_back(tag->keyOf(*input));
    }
    return keys;
}

void Table::checkKeys(const std::vector<QByteArray> &keys, qint64 recno) const
{
    // A key the index cannot hold refuses the change before the row is written, so the table and
    // its tags never part.
    for (const QByteArray &key : keys)
        btree::checkEntry(key, recno);
}

namespace {

// The updates of an index file held (the file marked as being updated) for the life of the object,
// or until release(); abandon() lets go after a failure without throwing again, leaving the mark
// when the release cannot write the pages.
class IndexHold {
public:
    explicit IndexHold(IndexFile *index) : m_index(index)
    {
        if (m_index)
            m_index->holdUpdates();
    }
    ~IndexHold() { abandon(); }
    IndexHold(const IndexHold &) = delete;
    IndexHold &operator=(const IndexHold &) = delete;

    void release()
    {
        IndexFile *index = std::exchange(m_index, nullptr);
        if (index)
            index->releaseUpdates();
    }
    void abandon() noexcept
    {
        try {
            release();
        } catch (...) {
            // The mark stays: the index opens as damaged until it is rebuilt.
        }
    }

private:
    IndexFile *m_index;
};

} // namespace

void Table::insertKeys(const std::vector<QByteArray> &keys, qint64 recno)
{
    if (m_tags.empty())
        return;
    std::vector<IndexFile::Change> changes;
    changes.reserve(m_tags.size());
    for (size_t i = 0; i < m_tags.size(); ++i)
        changes.push_back({m_tags[i]->name(), keys[i], recno, true});
    m_index->apply(changes);
}

void Table::updateKeys(const std::vector<QByteArray> &before, const std::vector<QByteArray> &after, qint64 recno)
{
    std::vector<IndexFile::Change> changes;
    for (size_t i = 0; i < m_tags.size(); ++i) {
        if (before[i] == after[i])
            continue;
        // A missing old entry means the index was damaged already; the new one goes in regardless.
        changes.push_back({m_tags[i]->name(), before[i], recno, false});
        changes.push_back({m_tags[i]->name(), after[i], recno, true});
    }
    if (!changes.empty())
        m_index->apply(changes);
}

qint64 Table::append(const Record &values)
{
    return appendRow(values, false);
}

qint64 Table::appendDeleted(const Record &values)
{
    return appendRow(values, true);
}

void Table::sync()
{
    if (m_bulk)
        flushBulk(false);
    if (!m_readOnly && ::fdatasync(m_fd) != 0)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot write %1: %2.").arg(m_path, systemError()));
    if (m_memo && !m_readOnly)
        m_memo->sync();
}

bool Table::syncFiles(const QString &path)
{
    const auto syncOne = [](const QString &file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool done = ::fdatasync(fd) == 0;
        ::close(fd);
        return done;
    };
    const QString table = table_paths::existing(table_paths::withExtension(path));
    if (table.isEmpty() || !syncOne(table))
        return false;
    for (const char *memo : {".fpt", ".dbt"}) {
        const QString file = table_paths::existing(table_paths::companion(table, memo));
        if (!file.isEmpty())
            syncOne(file);
    }
    return true;
}

qint64 Table::appendRow(const Record &values, bool deleted)
{
    requireWritable();
    requireBoundTags();
    Record &row = m_appendRow;
    fitInto(row, values, true);
    WriteLock lock(*this, false);
    if (m_bulk) {
        // Straight into the block, behind the rows already waiting there.
        Bulk &bulk = *m_bulk;
        std::vector<char> &buffer = bulk.buffer;
        const size_t at = buffer.size();
        buffer.insert(buffer.end(), m_blank.constData(), m_blank.constData() + m_blank.size());
        const qint64 recno = qint64(bulk.committed) + bulk.buffered + 1;
        if (deleted)
            buffer[at] = '*';
        std::vector<QByteArray> keys;
        try {
            assignAutoinc(row, false);
            for (int i = 0; i < row.size(); ++i)
                m_codec->encode(buffer.data() + at, i, row.at(i));
            if (!m_tags.empty()) {
                keys = keysOf(buffer.data() + at, &row);
                checkKeys(keys, recno);
                if (bulk.indexCaughtUp)
                    insertKeys(keys, recno);
            }
        } catch (...) {
            // The row is not there: the block must not hold its bytes either.
            buffer.resize(at);
            throw;
        }
        if (!bulk.indexCaughtUp) {
            for (size_t i = 0; i < keys.size(); ++i)
                bulk.entries[i].emplace_back(std::move(keys[i]), recno);
        }
        ++bulk.buffered;
        if (qsizetype(buffer.size()) >= BulkBlock)
            flushBulk(false);
        return recno;
    }
    // The row and its end mark in one buffer kept from append to append.
    std::vector<char> &record = m_appendBytes;
    record.assign(m_blank.constData(), m_blank.constData() + m_blank.size());
    record.push_back(EndOfData);
    if (deleted)
        record[0] = '*';
    const quint32 count = committedCount();
    assignAutoinc(row, true);
    for (int i = 0; i < row.size(); ++i)
        m_codec->encode(record.data(), i, row.at(i));
    const std::vector<QByteArray> keys = m_tags.empty() ? std::vector<QByteArray>() : keysOf(record.data(), &row);
    const qint64 recno = qint64(count) + 1;
    checkKeys(keys, recno);
    // The index is marked as being updated from before the row is counted until its keys are in:
    // a writer that dies in between leaves an index the repair rebuilds, not one that lacks the row.
    IndexHold hold(keys.empty() ? nullptr : m_index.get());
    bool counted = false;
    try {
        // The row and the end mark first, the count after: until the count says so, the row is not there.
        writeBytes(record.data(), qint64(record.size()), m_header.recordOffset(recno));
        writeHeader(quint32(recno));
        counted = true;
        insertKeys(keys, recno);
        hold.release();
    } catch (...) {
        // An index that fails now (damaged, or left half updated by a writer that died) takes the
        // row back with its numbers: a failure reported is a failure that changed nothing.
        hold.abandon();
        if (counted) {
            for (int i = 0; i < m_header.schema.count(); ++i) {
                if (m_header.schema.at(i).isAutoinc())
                    m_header.schema[i].autoincNext = qint32(row.at(i).number());
            }
            writeBytes(&EndOfData, 1, m_header.recordOffset(recno));
            writeHeader(count);
        }
        throw;
    }
    return recno;
}

void Table::writeRecord(qint64 recno, const QByteArray &record, const QByteArray &old)
{
    if (record == old)
        return;
    const bool indexed = !m_tags.empty();
    const std::vector<QByteArray> before = indexed ? keysOf(old.constData(), nullptr) : std::vector<QByteArray>();
    const std::vector<QByteArray> after = indexed ? keysOf(record.constData(), nullptr) : std::vector<QByteArray>();
    checkKeys(after, recno);
    // As for an append: a writer that dies between the row and its keys leaves the index marked.
    IndexHold hold(indexed && before != after && !m_batch ? m_index.get() : nullptr);
    bool written = false;
    try {
        writeInPlace(record.constData(), record.size(), m_header.recordOffset(recno));
        written = true;
        if (indexed)
            updateKeys(before, after, recno);
        hold.release();
    } catch (...) {
        hold.abandon();
        if (written)
            writeInPlace(old.constData(), old.size(), m_header.recordOffset(recno)); // the row as it was
        throw;
    }
}

void Table::write(qint64 recno, const Record &values)
{
    requireWritable();
    requireBoundTags();
    checkRecno(recno);
    const Record row = fitted(values, false);
    WriteLock lock(*this, false);
    if (m_bulk)
        flushBulk(true);
    const char *bytes = recordBytes(recno);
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
    record[0] = deleted ? '*' : ' ';
    writeRecord(recno, record, old);
}

} // namespace remit
