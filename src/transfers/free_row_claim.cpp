/*
 * Writes a row by reusing a free one where it can and appending otherwise. newRow prepares the
 * values in schema order; claimFreeRow with a FreeRowSearch turns the search into a walk over
 * record numbers and passes it to the other overload, which offers the candidates to tryClaim
 * until one takes the values. The last test and the write happen under one record lock, so a row
 * taken by another workstation since the first look is not overwritten.
 */
#include "transfers/free_row_claim.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

// Takes the candidate `recno` when it is still free under its lock; true when written.
bool tryClaim(RecordSource &source, const std::function<bool(const Record &)> &isFree, bool skipDeleted, qint64 recno,
              Record &values)
{
    if (skipDeleted && source.isDeleted(recno))
        return false;
    const Record before = source.read(recno);
    if (!isFree(before))
        return false;
    // A row that holds the values already needs no claim: nothing would change.
    if (before == values)
        return true;
    if (!source.lockRecord(recno))
        return false;
    // Releases the lock on a refusal, after the write and when the write throws. It is created
    // after the lock is granted, so a denied lock is not released.
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{source};
    const Record now = source.read(recno);
    if ((skipDeleted && source.isDeleted(recno)) || !isFree(now))
        return false;
    const Schema &schema = source.schema();
    for (int i = 0; i < schema.count(); ++i) {
        // Taken from the row as read under the lock, so whatever refers to this row by its key
        // still finds it.
        if (schema.at(i).isAutoinc())
            values[i] = now.at(i);
    }
    source.write(recno, values);
    return true;
}

void fillUp(const RecordSource &source, Record &values)
{
    // Brings the record to the schema's width, which the comparison with a row read and the
    // indexing in tryClaim rely on: 5 values for 7 fields get 2 empty ones. A record already long
    // enough is untouched.
    while (values.size() < source.schema().count())
        values.append(Value());
}

} // namespace

Record newRow(const Schema &schema, const QMap<QString, Value> &values)
{
    Record row;
    row.reserve(schema.count());
    for (const Field &f : schema)
        row.append(f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = schema.indexOf(it.key());
        // A misspelt field name stops the insert instead of losing its value silently.
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(it.key()));
        row[i] = it.value();
    }
    return row;
}

qint64 claimFreeRow(RecordSource &source, const FreeRowSearch &search, Record values)
{
    fillUp(source, values);
    if (search.tag.isEmpty()) {
        qint64 recno = 0;
        // Records count from 1, which leaves 0 to mean the end: a table of 3 gives 1, 2, 3, then
        // 0.
        return claimFreeRow(
            source, [&]() -> qint64 { return ++recno <= source.recordCount() ? recno : 0; }, search.isFree, values);
    }
    Order *order = source.tag(search.tag);
    if (!order)
        throw XbaseError(XbaseError::TagNotFound,
                         QStringLiteral("Index tag %1 of %2 is not found.").arg(search.tag, source.name()));
    const QByteArray wanted = encodeKey(search.key);
    OrderPosition at;
    bool started = false;
    // A position carries its key and record, so the walk goes on where it was even when other
    // workstations change the tag meanwhile (a claimed row leaves this key).
    const auto next = [&]() -> qint64 {
        bool found = false;
        // `found` is not consulted: comparing at.key with the wanted key covers a missing key as
        // well as the end of its run.
        at = started ? order->next(at) : order->seek(wanted, &found);
        started = true;
        return !at.atEnd() && at.key == wanted ? at.recno : 0;
    };
    return claimFreeRow(source, next, search.isFree, values);
}

qint64 claimFreeRow(RecordSource &source, const std::function<qint64()> &next,
                    const std::function<bool(const Record &)> &isFree, Record values)
{
    fillUp(source, values);
    for (qint64 recno = next(); recno != 0; recno = next()) {
        if (tryClaim(source, isFree, true, recno, values))
            return recno;
    }
    return source.append(values);
}

} // namespace remit
