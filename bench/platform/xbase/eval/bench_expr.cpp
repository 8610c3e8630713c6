// Figures for stored expressions: evaluations per second of a typical tariff condition and fee
// amount, compiled once and evaluated against a session whose selected table is the tariff grid,
// as the fee calculation does for every row it tries; the same through the text cache (what
// check_usl pays per call); and the cost of the first compile of a text.
//
// bench_expr [EVALUATIONS]    (1000000 when not given)

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace remit;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void line(const char *what, double perSecond)
{
    std::printf("%-58s %14.0f /s %10.3f us\n", what, perSecond, 1e6 / perSecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;

    DataSession session;
    WorkArea &grid = session.createCursor(
        QStringLiteral("v14"),
        Schema{Field::integer(QStringLiteral("v14__02")), Field::numeric(QStringLiteral("v14__05"), 15, 2),
               Field::numeric(QStringLiteral("v14__06"), 15, 2), Field::numeric(QStringLiteral("v14__07"), 8, 4),
               Field::character(QStringLiteral("v14__13"), 254)});
    for (int i = 0; i < 200; ++i)
        grid.append({Value(i % 5), Value(i * 100.0, 2), Value(i * 100.0 + 99.99, 2), Value(1.5, 4), Value("")});
    grid.goTop();
    Vars vars;
    PrivateFrame context(vars);
    context.set(QStringLiteral("pr12"), Value(true));
    context.set(QStringLiteral("pr20"), Value("EUR"));
    context.set(QStringLiteral("pr05"), Value::currencyFromDouble(1234.56));
    FunctionRegistry functions;
    EvalContext ctx(&session, &vars, &functions);

    const QString condition = QStringLiteral("pr12 AND INLIST(pr20,\"USD\",\"EUR\") AND BETWEEN(pr05,100,5000)");
    const QString amount = QStringLiteral("ROUND(pr05*1.5/100,2)");
    const QString fieldCondition = QStringLiteral("BETWEEN(pr05, v14__05, v14__06) AND v14__07 > 0");

    std::printf("%lld evaluations each, tariff grid of %lld rows selected\n\n", static_cast<long long>(n),
                static_cast<long long>(grid.recordCount()));
    qint64 sink = 0;
    for (const QString &text : {condition, amount, fieldCondition}) {
        const Expression e = Expression::compile(text);
        QElapsedTimer t;
        t.start();
        for (qint64 i = 0; i < n; ++i)
            sink += e.evaluate(ctx).isNull() ? 0 : 1;
        const QByteArray label = ("compiled:  " + text.left(46)).toUtf8();
        line(label.constData(), double(n) / seconds(t));
    }
    for (const QString &text : {condition, amount}) {
        QElapsedTimer t;
        t.start();
        for (qint64 i = 0; i < n; ++i)
            sink += evaluateExpression(text, ctx).isNull() ? 0 : 1;
        const QByteArray label = ("by text:   " + text.left(46)).toUtf8();
        line(label.constData(), double(n) / seconds(t));
    }

    // First compiles: distinct texts, so none comes from the cache.
    const qint64 compiles = qMax<qint64>(n / 20, 1000);
    Expression::clearCache();
    QElapsedTimer t;
    t.start();
    for (qint64 i = 0; i < compiles; ++i)
        sink += Expression::compile(condition + QStringLiteral(" AND pr05 <> %1").arg(i)).text().size();
    line("first compile of the condition (distinct texts)", double(compiles) / seconds(t));
    Expression::clearCache();
    std::printf("\n(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
