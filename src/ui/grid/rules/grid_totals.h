#pragma once

#include "platform/xbase/session/work_area.h"
#include "ui/grid/rules/grid_column.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace remit {

class Cursor;

// The totals row's list: one (function, column) pair per column with a total, in column order.
struct AggregatePair {
    QString function; // SUM AVG COUNT MIN MAX
    QString column;   // the column object's name
    bool operator==(const AggregatePair &) const = default;
};
using AggregateList = QList<AggregatePair>;

// What bringing the totals row in line does, given the list before and after.
enum class TotalsAction {
    Nothing, // no totals before or after
    Refresh, // the same totals: compute them again
    Empty,   // no totals any more: remove the row
    Rebuild, // other totals: remove the row and show it anew
    Display, // the first totals: show the row
};
TotalsAction totalsAction(const AggregateList &previous, const AggregateList &next);

// The list from the columns, in column order. A total on a column whose value is no number is
// dropped and its function cleared.
AggregateList collectAggregates(GridColumns &columns, const std::function<bool(const SColumn &)> &isNumeric);

// The "=" key and the header menu: no total becomes SUM, any total becomes none.
QString toggledAggregate(const QString &current);

// One row holding each total of `list` over the rows of `area` that meet `condition` (every row
// when it is null), rows with the deletion mark left out: SUM, AVG, MIN and MAX over the values
// that are not null, COUNT the rows with a value. Over no rows COUNT is 0 and the others null.
// One numeric field per total, named after its column. A column whose data source is no field of
// the area is totalled over what `valueOf` computes for it. With `records` the totals go over those
// rows in the order given (deleted ones left out) and `condition` is not asked: for a caller that
// has just found the rows that meet it. In record order the sums add up as a walk's would.
std::shared_ptr<Cursor> computeTotals(WorkArea &area, const GridColumns &columns, const AggregateList &list,
                                      const AreaCondition &condition, const QString &name,
                                      const std::function<Value(const WorkArea &, const SColumn &)> &valueOf = {},
                                      const std::vector<qint64> *records = nullptr);

} // namespace remit
