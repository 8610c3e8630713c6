/*
 * Builtins that report on open tables and, with SEEK, move within one. An optional argument picks
 * the work area. Handlers that go through areaArg treat an alias that is not open as an error;
 * USED and SELECT look names up with findArea, so there a missing alias is simply an answer. Where
 * no table is found the reporting functions give 0, false or empty text, while SEEK throws. SEEK
 * is also the one that changes state: the record pointer and, for the length of a search, the
 * order.
 */
#include "platform/xbase/eval/functions_common.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

namespace {

using namespace fn;

// The area an optional argument names (an alias or an area number), else the current area; null
// when that area holds no table. A named alias that is not open is an error.
WorkArea *areaArg(EvalContext &c, const Args &a, int i)
{
    if (!a.has(i))
        return c.currentArea();
    if (a[i].isNumeric()) {
        const int number = a.integer(i);
        // 0 stands for the current area, just as if the argument had been left out.
        if (number == 0)
            return c.currentArea();
        return c.session ? c.session->areaAt(number) : nullptr;
    }
    return &c.areaFor(a.text(i));
}

Value usedFn(EvalContext &c, const Args &a)
{
    if (a.has(0) && a[0].isNumeric())
        return Value(c.session && c.session->areaAt(a.integer(0)) != nullptr);
    if (!a.has(0))
        return Value(c.currentArea() != nullptr);
    return Value(c.findArea(a.text(0).trimmed()) != nullptr);
}

Value selectFn(EvalContext &c, const Args &a)
{
    // Without a session there are no areas to look up: an argument gives 0, and none gives 1.
    if (!c.session)
        return whole(a.has(0) ? 0 : 1);
    // An area set on the context comes before the session's own selection.
    if (!a.has(0))
        return whole(c.area ? c.area->number() : c.session->selectedNumber());
    // A number does not name an area here: 0 asks for the lowest free number, and any other number
    // for the selected one.
    if (a[0].isNumeric())
        return whole(a.integer(0) == 0 ? c.session->lowestFreeNumber() : c.session->selectedNumber());
    WorkArea *area = c.findArea(a.text(0).trimmed());
    return whole(area ? area->number() : 0);
}

Value fieldFn(EvalContext &c, const Args &a)
{
    WorkArea *area = areaArg(c, a, 1);
    const int n = a.integer(0);
    // Fields are counted from 1 but the schema from 0, so field 1 is at(0). A number outside the
    // table's fields gives empty text, not an error.
    if (!area || n < 1 || n > area->schema().count())
        return Value(QString());
    return Value(area->schema().at(n - 1).name.toUpper());
}

Value seekFn(EvalContext &c, const Args &a)
{
    WorkArea *area = areaArg(c, a, 1);
    if (!area)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open in the current work area."));
    if (!a.has(2))
        return Value(area->seek(a[0]));
    // A tag named for this search only: the order in force comes back, the pointer stays where the
    // search left it.
    const QString previous = area->order();
    // Tag and direction are both read before setOrder replaces them, since both are needed to put
    // the order back.
    const bool descending = area->isDescending();
    area->setOrder(a.text(2).trimmed());
    bool found = false;
    try {
        found = area->seek(a[0]);
    } catch (...) {
        // The order has to come back when the search throws as well, or later moves in this area
        // would follow the temporary tag.
        area->setOrder(previous, descending ? WorkArea::Direction::Descending : WorkArea::Direction::Ascending);
        throw;
    }
    area->setOrder(previous, descending ? WorkArea::Direction::Descending : WorkArea::Direction::Ascending);
    return Value(found);
}

} // namespace

void registerTableFunctions(FunctionRegistry &r)
{
    r.addBuiltin("RECNO", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return whole(area ? area->recno() : 0);
    });
    r.addBuiltin("RECCOUNT", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return whole(area ? area->recordCount() : 0);
    });
    // With no table in the area the answer is false, the same as for a table that is not at its
    // end.
    r.addBuiltin("EOF", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return Value(area && area->eof());
    });
    r.addBuiltin("BOF", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return Value(area && area->bof());
    });
    r.addBuiltin("DELETED", 0, 1, [](EvalContext &c, const Args &a) {
        // A row being keyed for a table's tag carries its deletion mark after its fields.
        if (!a.has(0) && c.row && c.row->schema && c.row->values->size() > c.row->schema->count()) {
            // With 5 fields such a row has 6 values and the mark is at index 5. A call that names
            // an area skips this and asks the table.
            const Value &mark = c.row->values->at(c.row->schema->count());
            return Value(mark.type() == Value::Type::Logical && mark.logical());
        }
        WorkArea *area = areaArg(c, a, 0);
        // At end of file there is no current record whose mark could be read, so eof() is tested
        // first.
        return Value(area && !area->eof() && area->isDeleted());
    });
    r.addBuiltin("FOUND", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return Value(area && area->found());
    });
    r.addBuiltin("ALIAS", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return Value(area ? area->alias().toUpper() : QString());
    });
    r.addBuiltin("FCOUNT", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return whole(area ? area->schema().count() : 0);
    });
    r.addBuiltin("FIELD", 1, 2, fieldFn);
    r.addBuiltin("USED", 0, 1, usedFn);
    r.addBuiltin("SELECT", 0, 1, selectFn);
    r.addBuiltin("SEEK", 1, 3, seekFn);
    r.addBuiltin("ORDER", 0, 1, [](EvalContext &c, const Args &a) {
        WorkArea *area = areaArg(c, a, 0);
        return Value(area ? area->order().toUpper() : QString());
    });
}

} // namespace remit
