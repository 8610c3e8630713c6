#include "transfers/free_row_claim.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

// Takes the candidate `recno` when it is still free under its lock; true when written.
bool tryClaim(RecordSource &source, const FreeRowSearch &search, qint64 recno, Record &values)
{
    if (search.skipDeleted && source.isDeleted(recno))
        return false;
    if (!search.isFree(source.read(recno)))
        return false;
    if (!source.lockRecord(recno))
        return false;
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{source};
    const Record now = source.read(recno);
    if ((search.skipDeleted && source.isDeleted(recno)) || !search.isFree(now))
        return false;
    const Schema &schema = source.schema();
    for (int i = 0; i < schema.count(); ++i) {
        if (schema.at(i).isAutoinc())
            values[i] = now.at(i);
    }
    source.write(recno, values);
    return true;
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
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(it.key()));
        row[i] = it.value();
    }
    return row;
}

qint64 claimFreeRow(RecordSource &source, const FreeRowSearch &search, Record values)
{
    while (values.size() < source.schema().count())
        values.append(Value());
    if (search.tag.isEmpty()) {
        for (qint64 recno = 1; recno <= source.recordCount(); ++recno) {
            if (tryClaim(source, search, recno, values))
                return recno;
        }
    } else {
        Order *order = source.tag(search.tag);
        if (!order)
            throw XbaseError(XbaseError::TagNotFound,
                             QStringLiteral("Index tag %1 of %2 is not found.").arg(search.tag, source.name()));
        const QByteArray wanted = encodeKey(search.key);
        bool found = false;
        // A position carries its key and record, so the walk goes on where it was even when other
        // workstations change the tag meanwhile (a claimed row leaves this key).
        for (OrderPosition at = order->seek(wanted, &found); !at.atEnd() && at.key == wanted; at = order->next(at)) {
            if (tryClaim(source, search, at.recno, values))
                return at.recno;
        }
    }
    return source.append(values);
}

} // namespace remit
