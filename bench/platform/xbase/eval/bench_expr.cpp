// Figures for stored expressions beside Lua 5.4 running the same expressions over the same rows in
// the same process: a tariff condition, a fee amount and a condition on the tariff grid's fields,
// compiled once and evaluated as the fee calculation does (for each transfer its variables are set,
// then each row of the grid is tried); the same through the text cache (what check_usl pays per
// call); and the first compile of a text against Lua's load. The transfers and the grid rows are
// chosen so every operand of every AND is reached and found both true and false.
//
// bench_expr [EVALUATIONS]    (1000000 when not given)

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

using namespace remit;

namespace {

// The grid is 20 different bands repeated ten times.
constexpr int GridRows = 200;
constexpr int Runs = 3;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Takes a copy, so sorting leaves the caller's list as it was. The list must not be empty; with
// three runs the element at index 1 is returned.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Both figures are rates, not times, so the larger one is the faster.
void line(const char *what, double ours, double theirs)
{
    std::printf("%-52s %12.0f /s %12.0f /s %8.2f\n", what, ours, theirs, ours / theirs);
}

// One transfer's variables; the same for both evaluators.
struct Transfer {
    bool pr12;
    const char *pr20;
    qint64 pr05; // ten-thousandths
};

// Every fifth transfer has pr12 false and the currencies take turns. For t = 1 the amount is 7919
// * 10000 + 5600, which is 7919.56. All amounts end in .56, so none falls on a band edge, where
// the two sides could differ over an equal bound.
std::vector<Transfer> transfers()
{
    static const char *const currencies[] = {"USD", "EUR", "RUB"};
    std::vector<Transfer> out;
    for (int t = 0; t < 240; ++t)
        out.push_back({t % 5 != 0, currencies[t % 3], qint64((t * 7919) % 20000) * 10000 + 5600});
    return out;
}

// Grid row g: a band [v14__05, v14__06] of 5000 starting every 1000, a rate of 0 on every third.
double gridFrom(int g)
{
    // Starts over after 20 rows: g = 19 gives 19000 and g = 20 gives 0 again. An amount of 7919.56
    // lies in the five bands that start at 3000 to 7000.
    return (g % 20) * 1000.0;
}
double gridRate(int g)
{
    // The step of 3 does not divide 20, so the repeats of one band get zero and non-zero rates: g
    // = 0 has 0, g = 20 has 1.5.
    return g % 3 == 0 ? 0.0 : 1.5;
}

// What the platform's functions are, written in Lua.
const char *const kLuaPrelude = R"(
function INLIST(x, ...)
  for i = 1, select('#', ...) do if x == select(i, ...) then return true end end
  return false
end
function BETWEEN(x, a, b) return x >= a and x <= b end
function ROUND(x, d)
  local m = 10.0 ^ d
  if x >= 0 then return math.floor(x * m + 0.5) / m end
  return -math.floor(-x * m + 0.5) / m
end
)";

// One expression in both syntaxes. The Lua text reaches the grid's fields through the table v14.
struct Case {
    QString ours;
    const char *lua;
};

// Owns the Lua state and closes it at the end. Grid rows and compiled expressions are kept as
// integer references into the registry, which mean something only in this state.
class LuaSide {
public:
    LuaSide()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, kLuaPrelude) != LUA_OK)
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        // The grid rows as tables, kept in the registry.
        for (int g = 0; g < GridRows; ++g) {
            lua_createtable(L, 0, 3);
            lua_pushnumber(L, gridFrom(g));
            lua_setfield(L, -2, "v14__05");
            lua_pushnumber(L, gridFrom(g) + 5000.0);
            lua_setfield(L, -2, "v14__06");
            lua_pushnumber(L, gridRate(g));
            lua_setfield(L, -2, "v14__07");
            // luaL_ref pops the table it stores, so the stack is level after each row. The
            // references are in grid order, counted from 0.
            rows.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        }
    }
    ~LuaSide() { lua_close(L); }

    int load(const char *expression)
    {
        // Lua loads statements, not bare expressions, hence the return. The chunk is only compiled
        // here; calling it gives the value.
        const QByteArray chunk = QByteArray("return ") + expression;
        if (luaL_loadstring(L, chunk.constData()) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
            return LUA_NOREF;
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The names set here are the globals the expressions read. The scaled amount becomes a plain
    // number: 79195600 is pushed as 7919.56.
    void setTransfer(const Transfer &t)
    {
        lua_pushboolean(L, t.pr12);
        lua_setglobal(L, "pr12");
        lua_pushstring(L, t.pr20);
        lua_setglobal(L, "pr20");
        lua_pushnumber(L, double(t.pr05) / 10000.0);
        lua_setglobal(L, "pr05");
    }
    // Selects grid row g and evaluates; true when the result is true.
    bool evaluate(int function, int g)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, rows[size_t(g)]);
        lua_setglobal(L, "v14");
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        // The call is unprotected, so the reference must come from a load that succeeded.
        lua_call(L, 0, 1);
        // The type is tested first because Lua takes any number as true, even 0. Without it the
        // ROUND case would add to this count but not to ours.
        const bool yes = lua_isboolean(L, -1) && lua_toboolean(L, -1);
        lua_pop(L, 1);
        return yes;
    }

    lua_State *L;
    std::vector<int> rows;
};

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
    // Same values in the same order as the Lua tables: record g + 1 here is rows[g] there.
    for (int g = 0; g < GridRows; ++g)
        grid.append(
            {Value(g % 5), Value(gridFrom(g), 2), Value(gridFrom(g) + 5000.0, 2), Value(gridRate(g), 4), Value("")});
    grid.goTop();
    Vars vars;
    PrivateFrame frame(vars);
    // Creates the three variables with starting values; setOurs then replaces them for each
    // transfer.
    frame.set(QStringLiteral("pr12"), Value(true));
    frame.set(QStringLiteral("pr20"), Value("EUR"));
    frame.set(QStringLiteral("pr05"), Value::currency(0));
    FunctionRegistry functions;
    EvalContext ctx(&session, &vars, &functions);
    LuaSide lua;

    const std::vector<Transfer> inputs = transfers();
    // The values are built before any timing, so the measured loop only assigns them.
    std::vector<std::array<Value, 3>> values;
    for (const Transfer &t : inputs)
        values.push_back({Value(t.pr12), Value(QString::fromLatin1(t.pr20)), Value::currency(t.pr05)});
    const QString keys[] = {QStringLiteral("PR12"), QStringLiteral("PR20"), QStringLiteral("PR05")};
    const auto setOurs = [&](size_t t) {
        for (int k = 0; k < 3; ++k)
            vars.assign(keys[k], values[t][size_t(k)]);
    };

    // The order matters: the runs by text take the first two cases, and the first compiles are
    // made from case 0.
    const Case cases[] = {
        {QStringLiteral("pr12 AND INLIST(pr20,\"USD\",\"EUR\") AND BETWEEN(pr05,100,5000)"),
         "pr12 and INLIST(pr20,\"USD\",\"EUR\") and BETWEEN(pr05,100,5000)"},
        {QStringLiteral("ROUND(pr05*1.5/100,2)"), "ROUND(pr05*1.5/100,2)"},
        {QStringLiteral("BETWEEN(pr05, v14__05, v14__06) AND v14__07 > 0"),
         "BETWEEN(pr05, v14.v14__05, v14.v14__06) and v14.v14__07 > 0"},
    };

    std::printf("%lld evaluations each: %zu transfers over a tariff grid of %d rows; median of %d runs\n\n",
                static_cast<long long>(n), inputs.size(), GridRows, Runs);
    std::printf("%-52s %15s %15s %8s\n", "evaluations", "ours", "Lua 5.4", "ratio");
    // Fed from the results and printed at the end, so the measured work cannot be optimized away
    // as unused.
    qint64 sink = 0;
    qint64 trueOurs = 0, trueLua = 0;
    // Does exactly n evaluations, going round the transfers again as needed and stopping inside
    // the grid if n runs out there. With n = 1000000 and 200 rows, variables are set 5000 times.
    // That and the moves between rows are part of the time.
    const auto runOurs = [&](const std::function<Value()> &evaluate) {
        QElapsedTimer t;
        t.start();
        qint64 done = 0;
        for (size_t tr = 0; done < n; tr = (tr + 1) % inputs.size()) {
            setOurs(tr);
            // Records count from 1 here, while the Lua loop counts its rows from 0.
            for (int g = 1; g <= GridRows && done < n; ++g, ++done) {
                grid.go(g);
                const Value v = evaluate();
                sink += v.isNull() ? 0 : 1;
                trueOurs += v.type() == Value::Type::Logical && v.logical();
            }
        }
        return double(n) / seconds(t);
    };
    const auto runLua = [&](int function) {
        QElapsedTimer t;
        t.start();
        qint64 done = 0;
        for (size_t tr = 0; done < n; tr = (tr + 1) % inputs.size()) {
            lua.setTransfer(inputs[tr]);
            for (int g = 0; g < GridRows && done < n; ++g, ++done)
                trueLua += lua.evaluate(function, g);
        }
        return double(n) / seconds(t);
    };
    for (const Case &c : cases) {
        // Compiled outside the timed loop, unlike the runs by text, which hand over the text at
        // every evaluation.
        const Expression e = Expression::compile(c.ours);
        const int f = lua.load(c.lua);
        std::vector<double> ours, theirs;
        // The two sides take turns within each run, so a slow spell of the machine is less likely
        // to hit only one of them.
        for (int r = 0; r < Runs; ++r) {
            ours.push_back(runOurs([&] { return e.evaluate(ctx); }));
            theirs.push_back(runLua(f));
        }
        // The temporary byte array lives until the call returns, so the pointer stays valid. The
        // 11 characters of prefix and 40 of text fit the 52-wide column.
        line(("compiled:  " + c.ours.left(40)).toUtf8().constData(), median(ours), median(theirs));
    }
    for (int i = 0; i < 2; ++i) {
        const Case &c = cases[i];
        const int f = lua.load(c.lua);
        std::vector<double> ours, theirs;
        for (int r = 0; r < Runs; ++r) {
            ours.push_back(runOurs([&] { return evaluateExpression(c.ours, ctx); }));
            theirs.push_back(runLua(f));
        }
        line(("by text:   " + c.ours.left(40)).toUtf8().constData(), median(ours), median(theirs));
    }

    // First compiles: distinct texts, so none comes from the cache; Lua loads the same texts.
    const qint64 compiles = qMax<qint64>(n / 20, 1000);
    std::vector<QString> texts;
    std::vector<QByteArray> luaTexts;
    for (qint64 i = 0; i < compiles; ++i) {
        texts.push_back(cases[0].ours + QStringLiteral(" AND pr05 <> %1").arg(i));
        luaTexts.push_back(QByteArray("return ") + cases[0].lua + " and pr05 ~= " + QByteArray::number(i));
    }
    std::vector<double> ours, theirs;
    for (int r = 0; r < Runs; ++r) {
        // Each run compiles the same texts, so without this the later runs could be served from
        // the cache.
        Expression::clearCache();
        QElapsedTimer t;
        t.start();
        for (const QString &text : texts)
            sink += Expression::compile(text).text().size();
        ours.push_back(double(compiles) / seconds(t));
        t.restart();
        for (const QByteArray &text : luaTexts) {
            if (luaL_loadstring(lua.L, text.constData()) == LUA_OK)
                ++sink;
            // Loading pushes one value either way, the function or the error message, so one pop
            // keeps the stack level.
            lua_pop(lua.L, 1);
        }
        theirs.push_back(double(compiles) / seconds(t));
    }
    Expression::clearCache();
    line("first compile of the condition (distinct texts)", median(ours), median(theirs));
    std::printf("\nratio: ours / Lua's rate, above 1 is faster (checksum %lld; true results %lld and %lld)\n",
                static_cast<long long>(sink), static_cast<long long>(trueOurs), static_cast<long long>(trueLua));
    // Both sides did the same evaluations, so their counts of true results must match; a
    // difference makes the program exit with 1. Equal counts do not prove that every single row
    // agreed.
    return trueOurs == trueLua ? 0 : 1;
}
