/*
 * Finds rows by a numeric key for callers that need all matches, the first one, or the row of a
 * unique key. The three lookups share walkKey, which hands each matching record number to a
 * callback until that returns false. They keep no state and take no locks, so a caller that goes
 * on to change a row must lock it and check it again.
 */
#include "transfers/keyed_rows.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/xbase_error.h"

#include <cmath>

namespace remit {

namespace {

template<typename Visit> void walkKey(RecordSource &source, const QString &field, double key, Visit visit)
{
    const int f = source.schema().indexOf(field);
    if (f < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(field.toUpper()));
    const auto matches = [&](qint64 recno) {
        if (source.isDeleted(recno))
            return false;
        const Value v = source.value(recno, f);
        // A null field matches no key, not even 0.
        return !v.isNull() && v.number() == key;
    };
    if (Order *order = source.tag(field); order && !order->descending()) {
        const QByteArray wanted = encodeKey(Value(key));
        bool found = false;
        for (OrderPosition at = order->seek(wanted, &found); !at.atEnd() && at.key == wanted; at = order->next(at)) {
            if (matches(at.recno) && !visit(at.recno))
                return;
        }
        // The tag's answer is final: a key it lacks yields no rows, without a walk over the table.
        return;
    }
    for (qint64 recno = 1; recno <= source.recordCount(); ++recno) {
        if (matches(recno) && !visit(recno))
            return;
    }
}

} // namespace

std::vector<qint64> rowsWithKey(RecordSource &source, const QString &field, double key)
{
    std::vector<qint64> rows;
    walkKey(source, field, key, [&](qint64 recno) {
        rows.push_back(recno);
        return true;
    });
    return rows;
}

qint64 firstRowWithKey(RecordSource &source, const QString &field, double key)
{
    qint64 first = 0;
    walkKey(source, field, key, [&](qint64 recno) {
        first = recno;
        return false;
    });
    return first;
}

qint64 rowOfKey(RecordSource &source, const QString &field, double key)
{
    const int f = source.schema().indexOf(field);
    // The range test comes before the cast: with 10 records, key 7 tries record 7, while 12 or 2.5
    // goes straight to the search. A missing field also falls through, and throws there.
    if (f >= 0 && key >= 1 && key <= double(source.recordCount()) && key == std::floor(key)) {
        const qint64 recno = qint64(key);
        const Value v = source.value(recno, f);
        if (!v.isNull() && v.number() == key && !source.isDeleted(recno))
            return recno;
    }
    return firstRowWithKey(source, field, key);
}

} // namespace remit
