/*
 * Compiles expression text once and wraps it in functions that are then called row by row. Index
 * keys carry a state with their own schema and settings, while filters, locates and query
 * fragments copy the caller's context and point the copy at the row in hand on each call. indexOn,
 * setFilter and locate apply the result to a work area. The key binders and isValidCondition turn
 * exceptions into an empty function or false.
 */
#include "platform/xbase/eval/expr_binding.h"

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/value_ops.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/session_settings.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table.h"

namespace remit {

namespace {

// What a tag's key function keeps: everything it evaluates against, owned, since the tag lives on
// after the procedure that built it.
struct KeyState {
    Expression expression;
    Schema schema;
    QString alias;
    SessionSettings settings;
    const FunctionRegistry *functions = nullptr;
    QByteArray codec;

    Value evaluate(const Record &values) const
    {
        // The view points at this state and at the caller's record, so it must not outlive the
        // call. With no session or variables in the context, a name that is not in the schema
        // fails instead of reading something outside the row.
        const RowView row{alias, &schema, &values};
        EvalContext context;
        context.functions = functions;
        context.settings = &settings;
        context.row = &row;
        return expression.evaluate(context);
    }
};

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

KeyFunction compileKeyFunction(const QString &expression, const Schema &schema, const QString &alias,
                               const EvalContext &base, const char *codec)
{
    // A key that is one field's name evaluates to that field's value; the table's own form of it
    // is read straight from the record's bytes.
    if (schema.indexOf(expression.trimmed()) >= 0)
        return fieldKeyBinder(expression, schema, codec);
    // The returned function holds the state by shared pointer, so its copies use one compiled
    // expression, which lives as long as the last of them.
    auto state = std::make_shared<KeyState>(KeyState{Expression::compile(expression.trimmed()), schema, alias,
                                                     base.effectiveSettings(), base.functions, QByteArray(codec)});
    // A key that cannot be computed is refused now, not at the first row it meets.
    Record blank;
    for (const Field &f : schema)
        blank.append(blankOf(f));
    state->evaluate(blank);
    return [state](const Record &values) { return encodeKey(state->evaluate(values), state->codec.constData()); };
}

KeyFunction expressionKeyBinder(const QString &expression, const Schema &schema, const char *codec)
{
    try {
        return compileKeyFunction(expression, schema, QString(), EvalContext(), codec);
    } catch (const std::exception &) {
        return {};
    }
}

std::function<KeyFunction(const QString &, const Schema &, const char *)>
keyBinderWith(const FunctionRegistry *functions)
{
    return [functions](const QString &expression, const Schema &schema, const char *codec) -> KeyFunction {
        try {
            // This context ends with the call. Only the settings, by copy, and the functions
            // pointer pass from it into the key's state.
            EvalContext base;
            base.functions = functions;
            return compileKeyFunction(expression, schema, QString(), base, codec);
        } catch (const std::exception &) {
            return {};
        }
    };
}

Order *indexOn(EvalContext &context, WorkArea &area, const QString &key, const QString &tag, bool descending)
{
    // A source that is not a Table gives no code page, so windows-1251 is used, and its addTag
    // does not take the key's text.
    Table *table = dynamic_cast<Table *>(&area.source());
    const char *codec = table ? CodePage::forNumber(table->codePage()).codecName() : "windows-1251";
    // The key is compiled before the source is touched, so a bad key throws while the existing
    // tags and order are still in place.
    KeyFunction function = compileKeyFunction(key, area.schema(), area.alias(), context, codec);
    const QString name = tag.trimmed();
    Order *order = table ? table->addTag(name, key.trimmed(), std::move(function), descending)
                         : area.source().addTag(name, std::move(function), descending);
    area.setOrder(name);
    return order;
}

AreaCondition compileAreaCondition(const QString &condition, const EvalContext &base)
{
    const Expression expression = Expression::compile(condition);
    return [expression, base](const WorkArea &area) {
        EvalContext context = base;
        // Reading a row changes nothing; the area is the one the walk is on.
        context.area = const_cast<WorkArea *>(&area);
        // Names are looked up in a row or a query row before the area. Values left over from the
        // base context would hide the record being visited, so both are cleared.
        context.row = nullptr;
        context.queryRow = nullptr;
        return isTrue(expression.evaluate(context));
    };
}

void setFilter(EvalContext &context, WorkArea &area, const QString &condition)
{
    if (isBlank(condition)) {
        area.clearFilter();
        return;
    }
    // The trial comes before setFilter, so the former filter stays in force when the new condition
    // throws.
    AreaCondition filter = compileAreaCondition(condition, context);
    filter(area); // a condition that cannot be evaluated, or is not logical, is refused here
    area.setFilter(std::move(filter));
}

bool locate(EvalContext &context, WorkArea &area, const QString &condition)
{
    return area.locate(compileAreaCondition(condition, context));
}

bool isValidCondition(const QString &condition, WorkArea &area, const EvalContext &base)
{
    try {
        const Expression expression = Expression::compile(condition);
        EvalContext context = base;
        context.area = &area;
        context.row = nullptr;
        // Only the type is tested, so a logical null is accepted, while 1 + 1 evaluates without
        // error and still gives false.
        return expression.evaluate(context).type() == Value::Type::Logical;
    } catch (const std::exception &) {
        return false;
    }
}

RowCondition compileRowCondition(const QString &condition, const EvalContext &base)
{
    const Expression expression = Expression::compile(condition);
    return [expression, base](const QueryRow &row) {
        // Each call works on its own copy, so the pointer to this row does not remain in the
        // captured context after the call.
        EvalContext context = base;
        context.queryRow = &row;
        context.inQuery = true;
        return isTrue(expression.evaluate(context));
    };
}

// Binds the text as compileRowCondition does, but hands back the result as it is, null included,
// instead of reducing it to true or false.
RowExpr compileRowExpression(const QString &text, const EvalContext &base)
{
    const Expression expression = Expression::compile(text);
    return [expression, base](const QueryRow &row) {
        EvalContext context = base;
        context.queryRow = &row;
        context.inQuery = true;
        return expression.evaluate(context);
    };
}

} // namespace remit
