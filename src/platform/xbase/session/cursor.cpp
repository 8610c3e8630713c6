/*
 * Holds a table in memory, with record n at index n - 1 of the row vector, and keeps its index
 * tags in step with the rows. Incoming values are fitted to their fields first; append() and
 * store() then work out the keys, change the row and finally update the tags, which refer to rows
 * by record number. Operations on the whole cursor instead clear the tags or load them afresh
 * through loadTag(). Locks are merely remembered, since no other holder competes for a cursor.
 */
#include "platform/xbase/session/cursor.h"

#include "platform/xbase/eval/thread_safe_key.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/parallel_for.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>

namespace remit {

Cursor::Cursor(const QString &name, const Schema &schema) : m_name(name), m_schema(schema) {}

std::shared_ptr<Cursor> Cursor::create(const QString &name, const Schema &schema)
{
    return std::make_shared<Cursor>(name, schema);
}

// Every access by record number passes through this check, so 0 and numbers past the end throw.
// The reference is good only until the row vector grows or shrinks.
const Cursor::Row &Cursor::row(qint64 recno) const
{
    if (recno < 1 || recno > qint64(m_rows.size()))
        throw XbaseError(XbaseError::RecordOutOfRange,
                         QStringLiteral("Record is out of range (%1, record %2).").arg(m_name).arg(recno));
    return m_rows[size_t(recno - 1)];
}

Cursor::Row &Cursor::row(qint64 recno)
{
    // The cast only takes off the const that as_const put on; the object is not const in this
    // overload.
    return const_cast<Row &>(std::as_const(*this).row(recno));
}

// Fields count from 0 in the code but from 1 in the message, so a bad index 7 is reported as field
// number 8.
int Cursor::checkedField(int field) const
{
    if (field < 0 || field >= m_schema.count())
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Field number %1 is not found in %2.").arg(field + 1).arg(m_name));
    return field;
}

Record Cursor::read(qint64 recno) const
{
    return row(recno).values;
}

Value Cursor::value(qint64 recno, int field) const
{
    return valueRef(recno, field);
}

// Returns a reference into the row, which spares a copy but ends with the next change to the rows;
// value() gives a copy that lasts.
const Value &Cursor::valueRef(qint64 recno, int field) const
{
    return row(recno).values.at(checkedField(field));
}

bool Cursor::isDeleted(qint64 recno) const
{
    return row(recno).deleted;
}

// Gives a full row, one value per field: two values for a three-field schema leave the third
// blank. For an appended row the automatic fields are blank placeholders that append() fills.
Record Cursor::fitted(const Record &values, bool appending) const
{
    if (values.size() > m_schema.count())
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Too many values (%1) for %2.").arg(values.size()).arg(m_name));
    Record out;
    out.reserve(m_schema.count());
    for (int i = 0; i < m_schema.count(); ++i) {
        const Field &f = m_schema.at(i);
        // An appended row gets its automatic numbers whatever was given for them.
        const bool given = i < values.size() && !(appending && f.isAutoinc());
        out.append(given ? fitToField(f, values.at(i)) : blankOf(f));
    }
    return out;
}

Record Cursor::keyInput(const Row &r)
{
    Record input = r.values;
    // The deletion mark goes last, at the index equal to the field count, where key functions
    // expect it.
    input.append(Value(r.deleted));
    return input;
}

void Cursor::store(qint64 recno, Row changed)
{
    // Throws for a bad record number before any key is worked out.
    Row &target = row(recno);
    // Every key is computed before anything changes, so a failing key function leaves the row and
    // its tags as they were.
    std::vector<std::pair<QByteArray, QByteArray>> keys;
    keys.reserve(m_tags.size());
    if (!m_tags.empty()) {
        // The old keys are needed too: a tag entry is found for removal by its key and record
        // number together.
        const Record before = keyInput(target);
        const Record after = keyInput(changed);
        for (const auto &t : m_tags)
            keys.emplace_back(t->keyOf(before), t->keyOf(after));
    }
    target = std::move(changed);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        // With an equal key the entry is already in its place, because the record number does not
        // change.
        if (keys[i].first != keys[i].second) {
            m_tags[i]->remove(keys[i].first, recno);
            m_tags[i]->insert(keys[i].second, recno);
        }
    }
}

qint64 Cursor::append(const Record &values)
{
    Record record = fitted(values, true);
    std::vector<qint32> nextNumbers;
    for (int i = 0; i < m_schema.count(); ++i) {
        const Field &f = m_schema.at(i);
        if (f.isAutoinc()) {
            record[i] = Value(double(f.autoincNext), 0);
            // The counters are kept aside until the keys are done, so a key function that throws
            // uses up no number. With next 5 and step 2 the row gets 5 and the field then holds 7.
            nextNumbers.push_back(f.autoincNext + f.autoincStep);
        }
    }
    Row added{std::move(record), false};
    std::vector<QByteArray> keys;
    keys.reserve(m_tags.size());
    if (!m_tags.empty()) {
        const Record input = keyInput(added);
        for (const auto &t : m_tags)
            keys.push_back(t->keyOf(input));
    }

    m_rows.push_back(std::move(added));
    // Taken after the push, so the size is the new row's number and the first row is record 1.
    const qint64 recno = qint64(m_rows.size());
    for (size_t i = 0; i < m_tags.size(); ++i)
        m_tags[i]->insert(keys[i], recno);
    // Walks the automatic fields in the same order as the first loop, which is how each finds its
    // own number.
    size_t n = 0;
    for (int i = 0; i < m_schema.count(); ++i) {
        if (m_schema.at(i).isAutoinc())
            m_schema[i].autoincNext = nextNumbers[n++];
    }
    return recno;
}

void Cursor::write(qint64 recno, const Record &values)
{
    // Values not given keep what the row holds.
    Record record = row(recno).values;
    if (values.size() > m_schema.count())
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Too many values (%1) for %2.").arg(values.size()).arg(m_name));
    for (int i = 0; i < values.size(); ++i)
        record[i] = fitToField(m_schema.at(i), values.at(i));
    // The stored row is still untouched here, since the edits went to a copy, so store() can
    // derive the old keys from it. The deletion mark is carried over.
    store(recno, {std::move(record), row(recno).deleted});
}

void Cursor::setValue(qint64 recno, int field, const Value &value)
{
    Record record = row(recno).values;
    record[checkedField(field)] = fitToField(m_schema.at(field), value);
    store(recno, {std::move(record), row(recno).deleted});
}

void Cursor::setDeleted(qint64 recno, bool deleted)
{
    // Tags hold deleted rows too (walks hide them); only a key that reads the mark moves.
    store(recno, {row(recno).values, deleted});
}

QStringList Cursor::tagNames() const
{
    QStringList names;
    for (const auto &t : m_tags)
        names.append(t->name());
    return names;
}

// The pointer belongs to the cursor and ends when the tag is removed or replaced by addTag().
Order *Cursor::tag(const QString &name)
{
    for (const auto &t : m_tags) {
        if (t->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t.get();
    }
    return nullptr;
}

Order *Cursor::addTag(const QString &name, KeyFunction key, bool descending)
{
    auto built = std::make_unique<CursorTag>(name.trimmed(), std::move(key), descending);
    // Loaded before it joins the list, so if a key function throws, an existing tag of that name
    // stays in use.
    loadTag(*built);
    for (auto &t : m_tags) {
        if (t->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            // The new tag takes the old one's position and destroys it, so pointers to the old tag
            // must not be used afterwards.
            t = std::move(built);
            return t.get();
        }
    }
    m_tags.push_back(std::move(built));
    return m_tags.back().get();
}

// Fills a tag from all rows, deleted ones included, between beginLoad() and finishLoad(). Entries
// are handed over in record order on both paths.
void Cursor::loadTag(CursorTag &tag) const
{
    const size_t count = m_rows.size();
    const qsizetype width = m_schema.count();
    // What a key function gets for rows [from, to): one input reused for every row, since a fresh
    // copy of each row would cost an allocation a row.
    const auto keysOf = [&](size_t from, size_t to, const auto &sink) {
        // Declared inside the lambda, so each call, and thus each parallel range, has its own
        // input and threads do not share it.
        Record input(width + 1);
        for (size_t i = from; i < to; ++i) {
            const Row &r = m_rows[i];
            for (qsizetype f = 0; f < width; ++f)
                input[f] = f < r.values.size() ? r.values.at(f) : Value();
            input[width] = Value(r.deleted);
            sink(i, tag.keyOf(input));
        }
    };
    tag.beginLoad(qint64(count));
    try {
        // target() gives a pointer only if the function holds exactly a ThreadSafeKey; any other
        // key function is run row by row on the calling thread.
        if (tag.keyFunction().target<ThreadSafeKey>()) {
            // Keys that read only the row: worked out side by side, each range into a buffer of
            // its own, then handed over in order.
            struct Run {
                size_t from = 0;
                std::vector<char> bytes;
                std::vector<qint32> sizes;
            };
            // Small cursors in one run: a thread costs more than their keys.
            std::vector<Run> runs(count < 50000 ? 1 : 16);
            inParallel(
                runs.size(),
                [&](size_t first, size_t last) {
                    for (size_t j = first; j < last; ++j) {
                        Run &run = runs[j];
                        // Neighbouring runs use the same formula for their common border, so no
                        // row is missed or taken twice. With 100000 rows, run 1 covers indexes
                        // 6250 up to but not including 12500.
                        run.from = count * j / runs.size();
                        const size_t to = count * (j + 1) / runs.size();
                        run.sizes.reserve(to - run.from);
                        keysOf(run.from, to, [&](size_t, const QByteArray &key) {
                            if (run.bytes.empty())
                                run.bytes.reserve((to - run.from) * size_t(key.size())); // keys mostly of one size
                            run.bytes.insert(run.bytes.end(), key.constData(), key.constData() + key.size());
                            // The keys lie end to end in `bytes`, so the sizes are what separates
                            // them again.
                            run.sizes.push_back(qint32(key.size()));
                        });
                    }
                },
                1);
            // Done after the parallel part and in run order, which restores record order. The + 1
            // turns a row index into a record number: a run from index 6250 starts at record 6251.
            for (const Run &run : runs)
                tag.addLoadedRun(run.bytes.data(), run.sizes.data(), run.sizes.size(), qint64(run.from + 1));
        } else {
            keysOf(0, count, [&](size_t i, const QByteArray &key) { tag.addLoaded(key, qint64(i + 1)); });
        }
    } catch (...) {
        // A half-loaded tag is in no order at all: rather none.
        tag.clear();
        throw;
    }
    tag.finishLoad();
}

// Unlike tag(), which answers nullptr, an unknown name throws here.
void Cursor::removeTag(const QString &name)
{
    const auto it = std::find_if(m_tags.begin(), m_tags.end(), [&](const auto &t) {
        return t->name().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (it == m_tags.end())
        throw XbaseError(XbaseError::TagNotFound, QStringLiteral("Index tag %1 is not found.").arg(name));
    m_tags.erase(it);
}

bool Cursor::lockRecord(qint64 recno)
{
    // Called for its range check alone, so a failed call leaves the earlier lock in place.
    row(recno);
    m_lockedRecord = recno;
    return true;
}

bool Cursor::lockFile()
{
    m_fileLocked = true;
    return true;
}

void Cursor::unlock()
{
    // Record numbers start at 1, so 0 stands for no locked record.
    m_lockedRecord = 0;
    m_fileLocked = false;
}

// Removes all rows but keeps the tags, now empty, and the schema. Automatic numbering therefore
// continues from where it was instead of starting over.
void Cursor::zap()
{
    m_rows.clear();
    for (auto &t : m_tags)
        t->clear();
    unlock();
}

// Later rows move up to close the gaps: if record 2 of 3 is deleted, record 3 becomes record 2.
// Tag entries carry record numbers, so every tag is loaded again, even when its keys are
// unchanged.
void Cursor::pack()
{
    std::erase_if(m_rows, [](const Row &r) { return r.deleted; });
    for (auto &t : m_tags)
        loadTag(*t);
    // A remembered record lock could now point at a different row, so locks are dropped.
    unlock();
}

} // namespace remit
