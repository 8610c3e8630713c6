/*
 * Works out which totals a grid shows and computes them. collectAggregates turns the columns'
 * Aggregate texts into a list, totalsAction compares it with the previous list to choose what
 * happens to the totals row, and computeTotals runs the list as one query whose result is a cursor
 * with a field per total. Function names are compared in upper case throughout, which
 * collectAggregates provides for.
 */
#include "ui/grid/rules/grid_totals.h"

#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/query.h"

namespace remit {

TotalsAction totalsAction(const AggregateList &previous, const AggregateList &next)
{
    if (previous.isEmpty())
        return next.isEmpty() ? TotalsAction::Nothing : TotalsAction::Display;
    if (next.isEmpty())
        return TotalsAction::Empty;
    // Equality covers function, column and order, so changing SUM to AVG on one column, or
    // swapping two columns, gives Rebuild rather than Refresh.
    return previous == next ? TotalsAction::Refresh : TotalsAction::Rebuild;
}

AggregateList collectAggregates(GridColumns &columns, const std::function<bool(const SColumn &)> &isNumeric)
{
    AggregateList list;
    for (const auto &c : columns) {
        // Trimming and upper-casing make " sum " the same as "SUM", the only spelling kindOf and
        // computeTotals recognise.
        const QString function = c->Aggregate.trimmed().toUpper();
        if (function.isEmpty())
            continue;
        if (!isNumeric(*c)) {
            c->Aggregate.clear();
            continue;
        }
        list << AggregatePair{function, c->Name};
    }
    return list;
}

QString toggledAggregate(const QString &current)
{
    return current.trimmed().isEmpty() ? QStringLiteral("SUM") : QString();
}

namespace {

Query::Aggregate kindOf(const QString &function)
{
    if (function == u"SUM")
        return Query::Aggregate::Sum;
    if (function == u"AVG")
        return Query::Aggregate::Avg;
    if (function == u"COUNT")
        return Query::Aggregate::Count;
    if (function == u"MIN")
        return Query::Aggregate::Min;
    if (function == u"MAX")
        return Query::Aggregate::Max;
    // computeTotals skips a pair with this result, so an unknown function adds no field.
    return Query::Aggregate::None;
}

} // namespace

std::shared_ptr<Cursor> computeTotals(WorkArea &area, const GridColumns &columns, const AggregateList &list,
                                      const AreaCondition &condition, const QString &name,
                                      const std::function<Value(const WorkArea &, const SColumn &)> &valueOf,
                                      const std::vector<qint64> *records)
{
    Query query;
    if (records)
        query.fromRecords(area, *records);
    else
        query.from(area);
    // An explicit record list takes the place of the condition, even when both are given.
    if (condition && !records)
        query.whereArea(condition);
    for (const AggregatePair &pair : list) {
        const SColumn *column = nullptr;
        for (const auto &c : columns) {
            if (c->Name.compare(pair.column, Qt::CaseInsensitive) == 0)
                column = c.get();
        }
        // A pair whose column is gone is passed over, so the cursor can have fewer fields than the
        // list has pairs; look totals up by column name, not by position.
        if (!column)
            continue;
        const QString field = column->fieldName();
        const Query::Aggregate kind = kindOf(pair.function);
        if (kind == Query::Aggregate::None)
            continue;
        // No such field in the area means the column shows an expression, which has to be computed
        // row by row through valueOf; without valueOf it gets no total.
        if (area.fieldIndex(field) < 0) {
            if (!valueOf)
                continue;
            // COUNT needs only a whole number 10 wide, while the other functions get 20 wide with
            // 2 decimals, because an expression has no field whose width could be taken over.
            const Field result = kind == Query::Aggregate::Count ? Field::numeric(column->Name, 10)
                                                                 : Field::numeric(column->Name, 20, 2, true);
            query.aggregate(kind, result, [valueOf, column](const QueryRow &r) { return valueOf(r.area(0), *column); });
            continue;
        }
        if (pair.function == u"SUM")
            query.sum(field, column->Name);
        else if (pair.function == u"AVG")
            query.avg(field, column->Name);
        else if (pair.function == u"COUNT")
            query.count(column->Name, field);
        else if (pair.function == u"MIN")
            query.min(field, column->Name);
        else if (pair.function == u"MAX")
            query.max(field, column->Name);
    }
    return query.into(name);
}

} // namespace remit
