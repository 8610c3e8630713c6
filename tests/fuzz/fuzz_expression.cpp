// An expression text as stored in the tables (fee rules, checks, report fields) or typed into a
// grid's filter: compiled, and evaluated against a small context of the kind stored expressions
// see: a few memory variables and an array, one row of fields, the application object with a
// property and a method, a fixed clock. The input is the text in UTF-8.
//
// The evaluator reaches nothing but its built-in functions and what the context holds, so any
// text must end in a value or in XbaseError (ExprSyntaxError among them), and fail or succeed the
// same way when compiled again from the cache.

#include "fuzz_support.h"

#include "platform/os/clock.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/xbase_error.h"

using namespace remit;

namespace {

const Schema &rowSchema()
{
    static const Schema schema{Field::character(QStringLiteral("v08__01"), 20),
                               Field::numeric(QStringLiteral("v08__02"), 12, 2), Field::date(QStringLiteral("v08__03")),
                               Field::logical(QStringLiteral("v08__04")), Field::memo(QStringLiteral("v08__05"))};
    return schema;
}

const Record &rowValues()
{
    static const Record values{Value(QStringLiteral("Иванов И.И.         ")), Value(1250.5, 2),
                               Value(QDate(2024, 3, 15)), Value(true), Value::memo(QStringLiteral("строка\r\nещё"))};
    return values;
}

// What an evaluation leaves behind must not depend on the order the inputs came in.
void fillVars(Vars &vars)
{
    vars.setPublic(QStringLiteral("cname"), Value(QStringLiteral("Петров")));
    vars.setPublic(QStringLiteral("nsum"), Value(99.95, 2));
    vars.setPublic(QStringLiteral("dday"), Value(QDate(2024, 2, 29)));
    vars.setPublic(QStringLiteral("nnull"), Value::null(Value::Type::Number));
    vars.setPublicArray(QStringLiteral("mes_text"),
                        {Value("января"), Value("февраля"), Value("марта"), Value("апреля"), Value("мая"),
                         Value("июня"), Value("июля"), Value("августа"), Value("сентября"), Value("октября"),
                         Value("ноября"), Value("декабря")});
    vars.setPublicArray(QStringLiteral("agrid"), {Value(1), Value("два"), Value(3.5, 1), Value(false)}, 2);
}

XObjectPtr application()
{
    auto app = std::make_shared<PropertyObject>(QStringLiteral("CSFW"));
    app->addProperty(QStringLiteral("cUserName"), Value(QStringLiteral("ADMIN")));
    app->addProperty(QStringLiteral("nStation"), Value(3));
    app->addMethod(QStringLiteral("twice"), [](EvalContext &, const QList<Value> &args) {
        return args.isEmpty() ? Value(0) : Value(args.first().number() * 2);
    });
    return app;
}

// The outcome of one evaluation, to compare a cached run with the first.
struct Outcome {
    bool failed = false;
    int error = 0;
    Value value;
};

Outcome run(const QString &text, EvalContext &context)
{
    Outcome o;
    try {
        const Expression e = Expression::compile(text);
        o.value = e.evaluate(context);
    } catch (const XbaseError &e) {
        o.failed = true;
        o.error = e.number();
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    static const FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
    Vars vars;
    fillVars(vars);
    const RowView row{QStringLiteral("v08"), &rowSchema(), &rowValues()};
    EvalContext context;
    context.vars = &vars;
    context.clock = &clock;
    context.row = &row;
    context.app = application();

    const Outcome first = run(text, context);
    const Outcome again = run(text, context);
    if (first.failed != again.failed || first.error != again.error)
        fuzz::fault("a text compiled from the cache fails otherwise than the first time");
    try {
        Expression::compile(text).evaluateObject(context);
    } catch (const XbaseError &) {
        // Most texts stand for a value, which is no object.
    }
    // A fresh cache for the next input, so each input runs alone, as the fuzzer expects.
    Expression::clearCache();
    return 0;
}
