/*
 * Writes 1 or 0 into a numeric mark field of a cursor, for one row or a run of rows. Both SelRec()
 * forms end in the same path: check the session, cursor and field, let applyMode() do the marking,
 * then call the window's refresh. The form taking text first turns it into a row condition, if it
 * proves to be a logical expression.
 */
#include "ui/toolbar/select_records.h"

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

void setMark(WorkArea &area, int field, bool marked)
{
    area.replace(field, Value(marked ? 1 : 0));
}

// A field holding 0 becomes 1; anything else becomes 0.
void toggleMark(WorkArea &area, int field)
{
    const Value v = area.value(field);
    // Null is tested first and does not count as 0: a null mark becomes 0, and a second toggle
    // makes it 1.
    setMark(area, field, !v.isNull() && v.number() == 0);
}

void applyMode(WorkArea &area, int field, int mode, const AreaCondition &block)
{
    const qint64 remembered = area.recno();
    // An empty condition admits each row.
    auto holds = [&] { return !block || block(area); };
    auto eachRow = [&](auto &&act) {
        // The walk follows the cursor's own order and filter, so rows the filter hides keep their
        // marks.
        for (area.goTop(); !area.eof(); area.skip(1)) {
            if (holds())
                act();
        }
        area.go(remembered);
    };

    switch (mode) {
    case select_records::Toggle:
        if (holds())
            toggleMark(area, field);
        area.go(remembered);
        break;
    case select_records::MarkAll: eachRow([&] { setMark(area, field, true); }); break;
    case select_records::UnmarkAll: eachRow([&] { setMark(area, field, false); }); break;
    case select_records::InvertAll: eachRow([&] { toggleMark(area, field); }); break;
    case select_records::ToggleUp:
        // The condition limits only the marking; the pointer moves on even from a row it excludes.
        if (holds())
            toggleMark(area, field);
        area.skip(-1); // at the top the pointer stays on the first row
        break;
    case select_records::ToggleDown:
        if (holds())
            toggleMark(area, field);
        area.skip(1);
        // Stepping past the last row would leave no current row, so the pointer goes back to the
        // last one.
        if (area.eof())
            area.goBottom();
        break;
    case select_records::MarkToHere:
        // The loop stops short of the current row, which is marked separately below. Standing on
        // the third of five rows, it marks the first two, then the third, and ends on the first.
        for (area.goTop(); !area.eof() && area.recno() != remembered; area.skip(1)) {
            if (holds())
                setMark(area, field, true);
        }
        area.go(remembered);
        if (holds())
            setMark(area, field, true);
        area.goTop();
        break;
    case select_records::MarkFromHere:
        // From the third of five rows this marks the third to the fifth.
        for (area.go(remembered); !area.eof(); area.skip(1)) {
            if (holds())
                setMark(area, field, true);
        }
        area.goBottom();
        break;
    default: break;
    }
}

} // namespace

bool select_records::SelRec(const QString &lcKeyField, int lnMode, const QString &lcAlias, const AreaCondition &lcBlock)
{
    if (lcKeyField.trimmed().isEmpty() || !m_session)
        return false;
    WorkArea *area = lcAlias.isEmpty() ? m_session->selected() : m_session->find(lcAlias);
    // Leaving here also means that no refresh runs, as with the other checks that return false.
    if (!area || area->eof())
        return false;
    const int field = area->fieldIndex(lcKeyField.trimmed());
    if (field < 0)
        return false;
    const Value::Type type = area->schema().at(field).valueType();
    if (type != Value::Type::Number && type != Value::Type::Currency)
        return false;
    {
        // The guard's block ends before the refresh is called, so the window's callback finds the
        // selected area as the caller left it.
        SelectGuard keepSelected(*m_session);
        if (!lcAlias.isEmpty())
            m_session->select(lcAlias);
        applyMode(*area, field, lnMode, lcBlock);
    }
    if (m_refresh)
        m_refresh();
    return true;
}

bool select_records::SelRec(const QString &lcKeyField, int lnMode, const QString &lcAlias, const QString &lcBlock)
{
    // The explicit AreaCondition() selects the other overload. That one also does the checks for a
    // missing session.
    if (!m_session || lcBlock.trimmed().isEmpty())
        return SelRec(lcKeyField, lnMode, lcAlias, AreaCondition());
    WorkArea *area = lcAlias.isEmpty() ? m_session->selected() : m_session->find(lcAlias);
    AreaCondition block;
    // The trial evaluation needs a current row. Without one the block stays empty, and the call
    // below returns false by itself.
    if (area && !area->eof()) {
        const QString text = lcBlock;
        auto evaluate = [this, text](const WorkArea &row) {
            EvalContext context(m_session, m_vars);
            context.area = const_cast<WorkArea *>(&row);
            return evaluateExpression(text, context);
        };
        try {
            // The text is tried once on the current row. One giving a number, such as 1+1, is
            // dropped and all rows may change; a logical one is then evaluated again for each row.
            if (evaluate(*area).type() == Value::Type::Logical)
                block = [evaluate](const WorkArea &row) { return evaluate(row).logical(); };
        } catch (const XbaseError &) {
            // Not a logical expression over this cursor: no limit, as the platform's type test has it.
        }
    }
    return SelRec(lcKeyField, lnMode, lcAlias, block);
}

} // namespace remit
