/*
 * Finds or filters rows by the text typed in a cell. SetFindOrFiltr opens the box in mode 1 (find)
 * or 2 (filter), and the box runs Find or Filtr as its text changes. Find only moves the record
 * pointer. Filtr keeps the column's condition as text in Filtr_Value and, where one exists, as a
 * direct test in m_tests; applyRecordFilter then combines all columns' conditions with
 * Outer_Filter and sets the result on the work area. A direct test counts only while its stored
 * text equals Filtr_Value; otherwise the text is compiled.
 */
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/parallel_for.h"
#include "ui/grid/grid_find_box.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/rules/grid_filter_builder.h"
#include "ui/grid/smart_grid.h"

#include <QHeaderView>

namespace remit {

namespace {

QStringList filterValues(const GridColumns &columns)
{
    QStringList values;
    for (const auto &c : columns)
        values << c->Filtr_Value;
    return values;
}

} // namespace

void smart_grid::SetFindOrFiltr(SColumn &column, const QString &typed)
{
    int mode = 1;
    QString text = typed;
    // Only the first sorted column finds. The others filter, and only if IsFiltred allows it. With
    // a nonzero Filtr_mode the typed text extends the column's present one: "ab" and a typed "c"
    // open the box with "abc".
    if (column.Order_Number != 1) {
        if (!column.IsFiltred)
            return;
        mode = 2;
        if (Filtr_mode != 0)
            text = column.Filtr_Column.trimmed() + typed;
    }
    QWidget *host = boxHost();
    viewfiltrfind *box = viewfiltrfind::of(host, true);
    const int index = indexOf(column);
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    const int rows = qMax(1, viewport()->height() / rowHeight);
    // The box covers the column's cell in the last whole row of the viewport: at height 175 and
    // row height 17 there are 10 whole rows, so its top is at 9 * 17 = 153.
    const QPoint topLeft = viewport()->mapTo(host, QPoint(columnViewportPosition(index), (rows - 1) * rowHeight));
    box->setGeometry(topLeft.x(), topLeft.y(), qMax(columnWidth(index), 40), qMax(rowHeight, 22));
    box->setEnabled(true);
    box->Init(*this, column, mode, text);
    box->setVisible(true);
    box->raise();
    box->Text1->setFocus(Qt::OtherFocusReason);
}

void smart_grid::Find(const SColumn &column, char type, const QString &text)
{
    WorkArea *a = area();
    if (!a)
        return;
    // 0 stands for a pointer past the last row; if nothing matches then, the grid goes to the top
    // instead of back to a record.
    const qint64 remembered = a->eof() ? 0 : a->recno();
    qint64 found = 0;
    if (findSeeks(type, text)) {
        // A negative index sends every row through columnValue one by one, so the scan in record
        // order below runs only for a column with a field.
        const int field = fieldOf(column);
        const auto matches = findMatcher(type, text);
        const std::vector<qint64> &recnos = m_model->recnos();
        const auto &source = a->source();
        // The first rows in the grid's order are tried one by one; past them the rows are tested
        // in record order, where they lie one after another in memory, and the first match in the
        // grid's order is taken from that.
        const size_t direct = field >= 0 ? qMin(recnos.size(), size_t(4096)) : recnos.size();
        for (size_t i = 0; i < direct && found == 0; ++i) {
            const qint64 recno = recnos[i];
            if (matches(field >= 0 ? source.value(recno, field) : columnValue(recno, column)))
                found = recno;
        }
        if (found == 0 && direct < recnos.size()) {
            const qint64 count = source.recordCount();
            // Indexed by record number, so slot 0 stays unused. The elements are char because
            // threads write neighbouring ones at the same time, which the packed bits of
            // vector<bool> would not allow.
            std::vector<char> hit(size_t(count + 1), 0);
            if (const auto *cursor = dynamic_cast<const Cursor *>(&source)) {
                // A cursor's values are read where they lie, a few ranges of rows side by side:
                // the matcher keeps nothing between rows.
                inParallel(size_t(count), [&](size_t from, size_t to) {
                    for (size_t i = from; i < to; ++i)
                        hit[i + 1] = matches(cursor->valueRef(qint64(i + 1), field)) ? 1 : 0;
                });
            } else {
                for (qint64 r = 1; r <= count; ++r)
                    hit[size_t(r)] = matches(source.value(r, field)) ? 1 : 0;
            }
            for (size_t i = direct; i < recnos.size() && found == 0; ++i) {
                const qint64 recno = recnos[i];
                // A record number outside the scanned range has no slot in hit, so its value is
                // tested directly.
                if (recno >= 1 && recno <= count ? hit[size_t(recno)] != 0 : matches(source.value(recno, field)))
                    found = recno;
            }
        }
    }
    if (found > 0)
        a->go(found);
    else if (remembered > 0)
        a->go(remembered);
    else
        a->goTop();
    Recno = a->recno();
    syncCurrentRow();
}

void smart_grid::Filtr(SColumn &column, char type, const QString &text, const QString &filterFull)
{
    const QString kept = column.Filtr_Column;
    column.Filtr_Column = text;
    WorkArea *a = area();
    if (!a)
        return;
    const ColumnCondition condition = buildFilterCondition(type, column.fieldName(), text);
    const EvalContext context = evalContext();
    // The joined text is checked and kept in Total_Filtr, but the area's filter is built from the
    // columns' Filtr_Value, which is why that is set before applyRecordFilter runs.
    const QString joined = joinConditions({filterFull, condition.text});
    // A text whose condition the evaluator does not accept is refused without a word.
    if (!condition.valid || (!condition.text.isEmpty() && !isValidCondition(condition.text, *a, context))
        || (!joined.isEmpty() && !isValidCondition(joined, *a, context))) {
        column.Filtr_Column = kept;
        return;
    }
    column.Filtr_Value = condition.text;
    // The text is stored beside the test so that a later change of Filtr_Value by other code shows
    // as a mismatch and the old test is not used.
    if (condition.test)
        m_tests[&column] = {condition.text, condition.test};
    else
        m_tests.erase(&column);
    Total_Filtr = joined;
    applyRecordFilter();
    a->goTop();
    if (After_Set_Filter)
        After_Set_Filter();
    refreshRowsAndTotals();
}

void smart_grid::ClearFiltr(SColumn *column)
{
    if (column) {
        column->Filtr_Column.clear();
        column->Filtr_Value.clear();
        m_tests.erase(column);
        // Rebuilt from the conditions that remain, after this column's own has been emptied.
        Total_Filtr = joinConditions(filterValues(m_columns));
    } else {
        for (const auto &c : m_columns) {
            c->Filtr_Column.clear();
            c->Filtr_Value.clear();
        }
        m_tests.clear();
        Total_Filtr.clear();
    }
    if (WorkArea *a = area()) {
        applyRecordFilter();
        a->goTop();
    }
    ShowAllPictureHeader();
    refreshWindow();
    if (After_Set_Filter)
        After_Set_Filter();
    RefreshAggregate();
}

void smart_grid::RefreshFilter()
{
    if (!area())
        return;
    // Unlike Filtr and ClearFiltr, which go to the first row, this keeps the user on the current
    // record.
    keepingRecord([this] {
        Total_Filtr = joinConditions(filterValues(m_columns));
        applyRecordFilter();
    });
    ShowAllPictureHeader();
    refreshRowsAndTotals();
}

void smart_grid::refreshRowsAndTotals()
{
    // Must come first: passing true below promises that the view's rows were walked just now.
    Refresh();
    refreshAggregateOver(true);
}

bool smart_grid::outerFilterValid() const
{
    WorkArea *a = area();
    return a && !Outer_Filter.trimmed().isEmpty() && isValidCondition(Outer_Filter.trimmed(), *a, evalContext());
}

AreaCondition smart_grid::conditionOf(const SColumn &column) const
{
    const auto it = m_tests.find(&column);
    const int field = fieldOf(column);
    if (it != m_tests.end() && it->second.first == column.Filtr_Value && field >= 0) {
        // The grid's own condition, tested straight on the field's value; over a cursor the value
        // is read where it lies, without a copy for every row.
        const auto test = it->second.second;
        WorkArea *a = area();
        // The returned condition holds this shared pointer, so the raw cursor pointer taken from
        // it stays valid as long as the filter is in use.
        const std::shared_ptr<remit::RecordSource> source = a ? a->sharedSource() : nullptr;
        const auto *cursor = dynamic_cast<const Cursor *>(source.get());
        return [test, field, source, cursor](const WorkArea &w) {
            // The direct read needs the same cursor and a current record. If the area has been
            // given another source, or stands at the end, the value is read through the area.
            if (cursor && &w.source() == cursor && !w.eof())
                return test(cursor->valueRef(w.recno(), field));
            return test(w.value(field));
        };
    }
    return compileAreaCondition(column.Filtr_Value, evalContext());
}

RecordTest smart_grid::columnsRecordTest() const
{
    WorkArea *a = area();
    const std::shared_ptr<remit::RecordSource> source = a ? a->sharedSource() : nullptr;
    const auto *cursor = dynamic_cast<const Cursor *>(source.get());
    if (!cursor)
        return {};
    std::vector<std::pair<std::function<bool(const Value &)>, int>> tests;
    for (const auto &c : m_columns) {
        if (c->Filtr_Value.trimmed().isEmpty())
            continue;
        const auto it = m_tests.find(c.get());
        const int field = fieldOf(*c);
        // All or nothing: leaving out a column without a usable direct test would let through
        // records its condition rejects.
        if (it == m_tests.end() || it->second.first != c->Filtr_Value || field < 0)
            return {};
        tests.emplace_back(it->second.second, field);
    }
    // With no tests the function would accept every record; an empty result says there is no
    // record test at all.
    if (tests.empty())
        return {};
    // The tests read the values where they lie and keep nothing: several threads may run them.
    return [tests, source, cursor](qint64 recno) {
        for (const auto &[test, field] : tests) {
            if (!test(cursor->valueRef(recno, field)))
                return false;
        }
        return true;
    };
}

AreaCondition smart_grid::columnsCondition() const
{
    // An empty result means no column filters. A single condition is returned as it is, and
    // several are tried in column order until one fails.
    std::vector<AreaCondition> parts;
    for (const auto &c : m_columns) {
        if (!c->Filtr_Value.trimmed().isEmpty())
            parts.push_back(conditionOf(*c));
    }
    if (parts.empty())
        return {};
    if (parts.size() == 1)
        return parts.front();
    return [parts](const WorkArea &w) {
        for (const AreaCondition &p : parts) {
            if (!p(w))
                return false;
        }
        return true;
    };
}

void smart_grid::applyRecordFilter()
{
    WorkArea *a = area();
    if (!a)
        return;
    const EvalContext context = evalContext();
    const QString columnsText = joinConditions(filterValues(m_columns));
    // Column conditions that no longer make a condition (a window changed them) filter nothing.
    const bool columnsUsed = !columnsText.isEmpty() && isValidCondition(columnsText, *a, context);
    const bool outerUsed = outerFilterValid();
    AreaCondition columns = columnsUsed ? columnsCondition() : AreaCondition();
    AreaCondition outer = outerUsed ? compileAreaCondition(Outer_Filter.trimmed(), context) : AreaCondition();
    if (!columns && !outer)
        a->clearFilter();
    else if (!outer)
        a->setFilter(columns, columnsRecordTest());
    else if (!columns)
        a->setFilter(outer);
    else
        a->setFilter([columns, outer](const WorkArea &w) { return columns(w) && outer(w); });
    // Recorded after the filter is set or cleared, so the serial is the one belonging to this
    // filter.
    m_applied = {a->filterSerial(), columnsUsed ? columnsText : QString(),
                 outerUsed ? Outer_Filter.trimmed() : QString()};
}

} // namespace remit
