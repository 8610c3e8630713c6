/*
 * Builds lists of field positions and copies the values at such positions from one record into a
 * new row of another schema. Positions count from 1, while the records and schemas are indexed
 * from 0, and copyByPosition makes that shift.
 */
#include "transfers/positional_copy.h"

#include "platform/xbase/session/field_value.h"

namespace remit {

namespace {

// Both ends are included: range(5, 7) gives 5, 6, 7. A first above last gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> positions;
    for (int p = first; p <= last; ++p)
        positions << p;
    return positions;
}

} // namespace

namespace CopyPositions {

QList<int> confirmList()
{
    return range(2, 17) << 19;
}

QList<int> confirmTransfer()
{
    return range(3, 14);
}

QList<int> annulList()
{
    return QList<int>{3} << range(5, 14) << 16 << 19;
}

QList<int> annulTransfer()
{
    return QList<int>{3} << range(5, 13);
}

QList<int> copyConfirmedList()
{
    return range(7, 14) << 16;
}

QList<int> copyConfirmedTransfer()
{
    return range(5, 12);
}

QList<int> importList(bool withTextListName)
{
    QList<int> positions = QList<int>{3} << range(9, 14) << 16;
    if (withTextListName)
        positions << 19;
    return positions;
}

QList<int> importTransfer()
{
    return QList<int>{3} << range(5, 14);
}

} // namespace CopyPositions

Record copyByPosition(const Record &from, const Schema &target, const QList<int> &positions)
{
    Record row;
    row.reserve(target.count());
    // The row gets its full width first, so fields that are not copied keep their defaults and
    // row[p - 1] exists for positions up to target.count().
    for (const Field &f : target)
        row.append(f.nullable ? Value::null(f.valueType()) : blankOf(f));
    for (const int p : positions) {
        if (p < 1 || p > target.count() || p > from.size())
            continue;
        row[p - 1] = fitToField(target.at(p - 1), from.at(p - 1));
    }
    return row;
}

} // namespace remit
