/*
 * Times the cursor engine stage by stage on one in-memory list: filling, key compilation, tag
 * building, ordered and filtered walks, and a filtered sum. A single timer runs through it all,
 * and each restart() returns the time since the last one and begins the next stage. The stages
 * build on each other, so moving or removing one changes what the later ones measure.
 */
#include "core/helper_procedures.h"
#include "platform/xbase/cursor.h"
#include "platform/xbase/data_session.h"
#include "platform/xbase/expr_binding.h"
#include "platform/xbase/function_registry.h"
#include "platform/xbase/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace remit;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 1000000;
    DataSession session;
    FunctionRegistry functions;
    registerHelperProcedures(functions);
    EvalContext ctx(&session, nullptr, &functions);
    QElapsedTimer t;
    t.start();
    WorkArea &a = session.createCursor("ListBig", Schema{Field::numeric("id", 10), Field::character("name", 30),
                                                        Field::numeric("amount", 12, 2), Field::date("day")});
    for (int i = 1; i <= n; ++i)
        a.append(Record{Value(i), Value(QStringLiteral("Name %1").arg((i * 7919) % 1000003)), Value((i % 10007) * 1.25, 2),
                        Value(QDate(2024, 1, 1).addDays(i % 365))});
    std::printf("fill %lld ms\n", t.restart());
    KeyFunction k = compileKeyFunction("NumToStr(amount,18,2)", a.schema(), "ListBig", ctx);
    // The next two passes belong together: the first reads each row and computes its key, the
    // second only reads. Their difference shows roughly what the key costs.
    std::printf("compile %lld ms\n", t.restart());
    { qint64 sink=0; for (qint64 r=1;r<=n;++r){ Record in=a.source().read(r); in.append(Value(false)); sink+=k(in).size(); } std::printf("keys only %lld ms %lld\n", t.restart(), sink); }
    { qint64 sink=0; for (qint64 r=1;r<=n;++r){ Record in=a.source().read(r); sink+=in.size(); } std::printf("read only %lld ms %lld\n", t.restart(), sink); }
    a.source().addTag("SColumn3", k);
    std::printf("tag %lld ms\n", t.restart());
    KeyFunction k2 = compileKeyFunction("CAST(NVL(name, '') AS C(30))", a.schema(), "ListBig", ctx);
    a.source().addTag("SColumn2", k2);
    std::printf("tag text %lld ms\n", t.restart());
    // The walk starts with goTop() so that it begins at the first row in tag order, not at the row
    // where the cursor stood.
    a.setOrder("SColumn3");
    a.goTop();
    std::vector<qint64> rec;
    rec.reserve(n);
    for (; !a.eof(); a.skip(1)) rec.push_back(a.recno());
    std::printf("walk tag %lld ms (%zu)\n", t.restart(), rec.size());
    setFilter(ctx, a, "LIKE(\"*12*\", UPPER(name))");
    std::printf("setfilter %lld ms\n", t.restart());
    // Clearing keeps the reserved memory, so the second walk doesn't pay for growing the vector.
    rec.clear();
    a.goTop();
    for (; !a.eof(); a.skip(1)) rec.push_back(a.recno());
    std::printf("walk filtered %lld ms (%zu)\n", t.restart(), rec.size());
    // The same condition as the filter, compiled this time for a query. The sum is its only result
    // column, hence value(0).
    AreaCondition c = compileAreaCondition("LIKE(\"*12*\", UPPER(name))", ctx);
    WorkArea &s = Query(&session).from(a).whereArea(c).sum("amount", "s").into(session, "Sum1");
    std::printf("sum %lld ms %f\n", t.restart(), s.value(0).number());
    return 0;
}
