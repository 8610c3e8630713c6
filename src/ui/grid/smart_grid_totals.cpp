/*
 * Shows, recomputes and removes the grid's totals row. ShowAggregate compares the newly collected
 * aggregates with the previous ones and chooses the path. Displaying creates the row widget,
 * reserves DeltaY pixels for it and then computes the figures. They land in m_totals, a cursor
 * opened in the session as Name_Summ_Grid, and totalOf reads them from its first record. Computing
 * stops early while the widget is missing or hidden, so showing it has to come first.
 */
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_totals_row.h"
#include "ui/grid/rules/grid_filter_builder.h"
#include "ui/grid/smart_grid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <optional>

namespace remit {

namespace {

// The totals cursors of all grids need names no other cursor has.
int nextTotalsNumber()
{
    static int number = 0;
    return ++number;
}

} // namespace

void smart_grid::ShowAggregate(SColumn *column)
{
    const AggregateList next = collectAggregates(m_columns, [this](const SColumn &c) { return isNumericColumn(c); });
    const AggregateList previous = m_aggregate;
    // Stored before the switch, because the refresh it may start reads m_aggregate.
    m_aggregate = next;
    switch (totalsAction(previous, next)) {
    case TotalsAction::Nothing: break;
    case TotalsAction::Refresh: RefreshAggregate(); break;
    case TotalsAction::Empty: EmptyAggregate(); break;
    case TotalsAction::Rebuild:
        ClearAggregate();
        DisplayAggregate(column);
        break;
    case TotalsAction::Display: DisplayAggregate(column); break;
    }
}

void smart_grid::SetAggregateColumn(SColumn &column)
{
    column.Aggregate = toggledAggregate(column.Aggregate);
    ShowAggregate(&column);
}

void smart_grid::DisplayAggregate(SColumn *)
{
    if (!oAgrGrid) {
        oAgrGrid = new itog_grid(*this);
        oAgrGrid->hide();
    }
    SetSizePosItogGrid();
    RefreshAggregate();
}

void smart_grid::SetSizePosItogGrid()
{
    if (!oAgrGrid)
        return;
    if (oAgrGrid->isHidden()) {
        // The row takes at least 24 pixels, plus the 2 that placeTotalsRow leaves as a gap: a row
        // height of 20 gives 26, one of 30 gives 32.
        DeltaY = qMax(24, m_heights.row) + 2;
        updateGeometries();
        oAgrGrid->show();
    }
    placeTotalsRow();
}

void smart_grid::placeTotalsRow()
{
    if (!oAgrGrid || oAgrGrid->isHidden())
        return;
    const QRect rows = viewport()->geometry();
    // QRect::bottom() is the last pixel inside the rectangle, hence the 1; the 2 is the gap. With
    // the viewport at top 20, height 100 and DeltaY 26, the totals row starts at 122 and is 24
    // high.
    oAgrGrid->setGeometry(rows.left(), rows.bottom() + 1 + 2, rows.width(), DeltaY - 2);
    oAgrGrid->update();
}

void smart_grid::ClearAggregate()
{
    if (!oAgrGrid)
        return;
    delete oAgrGrid;
    oAgrGrid = nullptr;
    // With no height reserved, the geometry update can give the space back to the rows.
    DeltaY = 0;
    updateGeometries();
}

void smart_grid::EmptyAggregate()
{
    for (const auto &c : m_columns)
        c->Aggregate.clear();
    ClearAggregate();
}

void smart_grid::RefreshAggregate()
{
    refreshAggregateOver(false);
}

namespace {

// The records of a list in record order: the order a walk over the area meets them, so sums of
// the same rows come out to the last digit as that walk's.
std::vector<qint64> inRecordOrder(const std::vector<qint64> &recnos)
{
    // Marks each record number in a table, then reads the table upwards, so {5, 2, 5} gives {2,
    // 5}. Numbers below 1 fall into slot 0, which the last loop skips. An empty list gives an
    // empty result. The table takes one byte per number up to the largest.
    qint64 top = 0;
    for (const qint64 r : recnos)
        top = qMax(top, r);
    std::vector<char> listed(size_t(top + 1), 0);
    for (const qint64 r : recnos)
        listed[size_t(qMax<qint64>(r, 0))] = 1;
    std::vector<qint64> out;
    out.reserve(recnos.size());
    for (qint64 r = 1; r <= top; ++r) {
        if (listed[size_t(r)])
            out.push_back(r);
    }
    return out;
}

} // namespace

bool smart_grid::totalsCoverTheRows(bool conditionUsed) const
{
    // The totals take the column conditions when the joined condition holds and Total_Filtr is
    // set, and the outer one when it is set; the view's rows are those of the filter put on the
    // area, if nothing changed it since.
    WorkArea *a = area();
    DataSession *s = session();
    if (!a || !s || a->filterSerial() != m_applied.serial || a->deletedHidden() != s->settings().deletedHidden)
        return false;
    QStringList values;
    for (const auto &c : m_columns)
        values << c->Filtr_Value;
    // When no condition is used both texts are empty, so the answer is true only if the view was
    // filtered by neither.
    const QString columns = conditionUsed && !Total_Filtr.trimmed().isEmpty() ? joinConditions(values) : QString();
    const QString outer = conditionUsed ? Outer_Filter.trimmed() : QString();
    return columns == m_applied.columns && outer == m_applied.outer;
}

void smart_grid::refreshAggregateOver(bool rowsCurrent)
{
    WorkArea *a = area();
    DataSession *s = session();
    if (!oAgrGrid || oAgrGrid->isHidden() || m_aggregate.isEmpty() || !a || !s)
        return;
    // The previous totals cursor is closed under its old name before that name is replaced.
    if (!Name_Summ_Grid.isEmpty())
        s->close(Name_Summ_Grid);
    m_totals.reset();
    // The number is written in hexadecimal, padded to six digits: an unnamed grid drawing number
    // 26 gets grid_00001a.
    Name_Summ_Grid = QStringLiteral("%1_%2")
                         .arg(objectName().isEmpty() ? QStringLiteral("grid") : objectName())
                         .arg(nextTotalsNumber(), 6, 16, QLatin1Char('0'));
    // The totals cover the rows the column filters and a valid outer filter let through.
    const QString condition = joinConditions({Total_Filtr.trimmed(), Outer_Filter.trimmed()});
    const EvalContext context = evalContext();
    AreaCondition test;
    const bool conditionUsed = !condition.isEmpty() && isValidCondition(condition, *a, context);
    if (conditionUsed) {
        // A part that is blank stays an empty condition, which the test below treats as passed. If
        // the joined text is not valid, neither part is applied.
        AreaCondition columns = Total_Filtr.trimmed().isEmpty() ? AreaCondition() : columnsCondition();
        AreaCondition outer =
            Outer_Filter.trimmed().isEmpty() ? AreaCondition() : compileAreaCondition(Outer_Filter.trimmed(), context);
        test = [columns, outer](const WorkArea &w) { return (!columns || columns(w)) && (!outer || outer(w)); };
    }
    std::optional<std::vector<qint64>> rows;
    // The model's list is used only when the caller vouches for it and the filters agree;
    // otherwise computeTotals receives a null pointer in its place.
    if (rowsCurrent && totalsCoverTheRows(conditionUsed))
        rows = inRecordOrder(m_model->recnos());
    keepingRecord([&] {
        m_totals = computeTotals(
            *a, m_columns, m_aggregate, test, Name_Summ_Grid,
            [this](const WorkArea &w, const SColumn &c) { return columnValue(w.recno(), c); }, rows ? &*rows : nullptr);
    });
    s->openCursor(m_totals, Name_Summ_Grid, false);
    oAgrGrid->update();
}

Value smart_grid::totalOf(const SColumn &column) const
{
    if (!m_totals || m_totals->recordCount() < 1)
        return Value();
    // The totals cursor names its fields after the columns, so a column without a total is not
    // found and yields an empty value.
    const int field = m_totals->schema().indexOf(column.Name);
    return field < 0 ? Value() : m_totals->value(1, field);
}

} // namespace remit
