/*
 * Builtins that test, compare or replace values of different types, and two that run text as an
 * expression. registerGeneralFunctions hands each handler to the registry with its name and
 * argument counts. The handlers keep no state of their own and work from the arguments and the
 * EvalContext. Comparisons go through compareValues, with the text rule that equalityMatch takes
 * from the context.
 */
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/functions_common.h"
#include "platform/xbase/eval/value_ops.h"

namespace remit {

namespace {

using namespace fn;
using Type = Value::Type;

// A null in the list leaves the answer unknown unless another entry matches. With 3 sought, (NULL,
// 3) gives true, (NULL, 4) gives null and (4, 5) gives false, so the loop has to go on past a
// null.
Value inlistFn(EvalContext &c, const Args &a)
{
    if (a[0].isNull())
        return Value::null(Type::Logical);
    bool sawNull = false;
    for (int i = 1; i < a.size(); ++i) {
        if (a[i].isNull()) {
            sawNull = true;
            continue;
        }
        if (compareValues(a[0], a[i], equalityMatch(c)) == 0)
            return Value(true);
    }
    return sawNull ? Value::null(Type::Logical) : Value(false);
}

Value betweenFn(EvalContext &c, const Args &a)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        return Value::null(Type::Logical);
    const TextMatch match = equalityMatch(c);
    return Value(compareValues(a[0], a[1], match) >= 0 && compareValues(a[0], a[2], match) <= 0);
}

// Finds the type by running the expression in the caller's context, not by inspecting its text, so
// the answer depends on the data and names in reach at that moment.
Value typeFn(EvalContext &c, const Args &a)
{
    const QString text = a.text(0);
    try {
        const Expression e = Expression::compile(text);
        if (e.evaluateObject(c))
            return Value(QStringLiteral("O"));
        const Value v = e.evaluate(c);
        char letter = v.typeLetter();
        if (letter == 'W')
            letter = 'Q';
        return Value(QString(QChar::fromLatin1(letter)));
    } catch (const std::exception &) {
        // Any failure, a name not defined as much as a syntax error, is "undefined".
        return Value(QStringLiteral("U"));
    }
}

} // namespace

void registerGeneralFunctions(FunctionRegistry &r)
{
    r.addBuiltin("INLIST", 2, -1, inlistFn);
    r.addBuiltin("BETWEEN", 3, 3, betweenFn);
    r.addBuiltin("EMPTY", 1, 1, [](EvalContext &, const Args &a) { return Value(a[0].isEmpty()); });
    r.addBuiltin("ISBLANK", 1, 1, [](EvalContext &, const Args &a) { return Value(a[0].isEmpty()); });
    r.addBuiltin("ISNULL", 1, 1, [](EvalContext &, const Args &a) { return Value(a[0].isNull()); });
    r.addBuiltin("NVL", 2, 2, [](EvalContext &, const Args &a) { return a[0].isNull() ? a[1] : a[0]; });
    r.addBuiltin("EVL", 2, 2,
                 [](EvalContext &, const Args &a) { return a[0].isNull() || a[0].isEmpty() ? a[1] : a[0]; });
    r.addBuiltin("TYPE", 1, 2, typeFn);
    r.addBuiltin("EVALUATE", 1, 1, [](EvalContext &c, const Args &a) { return evaluateExpression(a.text(0), c); });
}

} // namespace remit
