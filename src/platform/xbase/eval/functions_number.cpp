/*
 * Numeric builtins: rounding, remainders, roots, logarithms, extremes and a packed colour.
 * Currency has its own path where a double could lose exactness: ROUND and ABS work on the integer
 * count of ten-thousandths, and sameKind turns a double back into currency for the rest of ROUND
 * and for INT. Arguments outside a function's domain are refused through a.invalid() before the
 * calculation, while an overflowing EXP is recognised by its result. The handlers share no state.
 */
#include "platform/xbase/eval/functions_common.h"
#include "platform/xbase/eval/value_ops.h"
#include "platform/xbase/eval/value_text.h"

#include <cmath>
#include <optional>

namespace remit {

namespace {

using namespace fn;

// A result with the argument's own type: currency stays currency.
Value sameKind(const Value &like, double v, int decimals)
{
    if (like.type() == Value::Type::Currency)
        return Value::currencyFromDouble(v);
    return Value(v, decimals);
}

// ROUND of currency on its ten-thousandths. Below 10^14 of them the amount's shortest text is the
// count itself over 10^4, so rounding the text and making currency of the result again is rounding
// the count to a multiple of 10^(4 - places), halves away from zero.
std::optional<qint64> roundedUnits(qint64 units, int places)
{
    // An empty result sends the caller to the route over doubles. The limit on places also keeps
    // step within 64 bits: -9 makes it 10^13, while -18 would need 10^22.
    if (units <= -100000000000000 || units >= 100000000000000 || places < -9)
        return std::nullopt;
    // The count has exactly four places, so there is nothing to round off.
    if (places >= 4)
        return units;
    qint64 step = 1;
    for (int i = places; i < 4; ++i)
        step *= 10;
    // The remainder takes the sign of units, so removing it moves toward zero and the half test
    // needs its magnitude. For 2 places step is 100: 12350 (1.2350) leaves 50, and 2 * 50 >= 100
    // makes it 12400. -12350 becomes -12400, and 12345 becomes 12300.
    const qint64 rest = units % step;
    const qint64 magnitude = rest < 0 ? -rest : rest;
    qint64 whole = units - rest;
    if (2 * magnitude >= step)
        whole += units < 0 ? -step : step;
    return whole;
}

Value roundFn(const Args &a)
{
    const double v = a.number(0);
    const int places = a.integer(1);
    if (places < -18 || places > 18)
        a.invalid();
    if (a[0].type() == Value::Type::Currency) {
        if (const std::optional<qint64> units = roundedUnits(a[0].currencyUnits(), places))
            return Value::currency(*units);
    }
    // Reached by other numbers and by currency that roundedUnits declined. Negative places round
    // left of the decimal point and the result then has no decimals: 1234.5 with -2 gives 1200
    // with 0 decimals.
    return sameKind(a[0], roundHalfAway(v, places), qMax(places, 0));
}

Value modFn(const Args &a)
{
    if (!a[0].isNumeric() || !a[1].isNumeric())
        a.invalid();
    // A fresh context, so the remainder is worked out by the operator's own code but without the
    // caller's session or settings.
    EvalContext plain;
    return applyBinary(ExprOp::Mod, a[0], a[1], plain);
}

// MAX() and MIN() take values of one comparable type, as the comparison operators do.
Value extreme(const Args &a, bool wantMax)
{
    // Nulls are looked for before anything is compared: a single one makes the whole result null,
    // with the type of the first null found.
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].isNull())
            return Value::null(a[i].type());
    }
    int best = 0;
    for (int i = 1; i < a.size(); ++i) {
        // The comparison below is strict, so among equal values the earliest argument is returned.
        const int c = compareValues(a[i], a[best], TextMatch::Exact);
        if (wantMax ? c > 0 : c < 0)
            best = i;
    }
    return a[best];
}

Value positiveOnly(const EvalContext &c, const Args &a, double (*f)(double), bool allowZero)
{
    const double v = a.number(0);
    // Zero is a case of its own because its square root is 0 but its logarithm is minus infinity.
    if (v < 0 || (!allowZero && v == 0))
        a.invalid();
    return computed(c, f(v));
}

} // namespace

void registerNumberFunctions(FunctionRegistry &r)
{
    r.addBuiltin(
        "ROUND", 2, 2, [](EvalContext &, const Args &a) { return roundFn(a); }, 'N');
    // Cuts toward zero, where FLOOR goes down: -2.7 gives -2 here and -3 there.
    r.addBuiltin(
        "INT", 1, 1, [](EvalContext &, const Args &a) { return sameKind(a[0], std::trunc(a.number(0)), 0); }, 'N');
    r.addBuiltin(
        "ABS", 1, 1,
        [](EvalContext &, const Args &a) {
            // Taken on the integer count, so the amount never passes through a double.
            if (a[0].type() == Value::Type::Currency)
                return Value::currency(std::llabs(a[0].currencyUnits()));
            return Value(std::fabs(a.number(0)), a[0].decimals());
        },
        'N');
    r.addBuiltin(
        "MOD", 2, 2, [](EvalContext &, const Args &a) { return modFn(a); }, 'N');
    // Kept as doubles: a 64-bit count cannot hold every number, and past 2^53 each is whole anyway.
    // Adding 0 turns a negative zero into 0.
    r.addBuiltin(
        "CEILING", 1, 1, [](EvalContext &, const Args &a) { return Value(std::ceil(a.number(0)) + 0.0, 0); }, 'N');
    r.addBuiltin(
        "FLOOR", 1, 1, [](EvalContext &, const Args &a) { return Value(std::floor(a.number(0)) + 0.0, 0); }, 'N');
    r.addBuiltin(
        "SIGN", 1, 1,
        [](EvalContext &, const Args &a) {
            const double v = a.number(0);
            return whole(v > 0 ? 1 : (v < 0 ? -1 : 0));
        },
        'N');
    r.addBuiltin(
        "SQRT", 1, 1,
        [](EvalContext &c, const Args &a) {
            return positiveOnly(
                c, a, [](double v) { return std::sqrt(v); }, true);
        },
        'N');
    r.addBuiltin(
        "LOG", 1, 1,
        [](EvalContext &c, const Args &a) {
            return positiveOnly(
                c, a, [](double v) { return std::log(v); }, false);
        },
        'N');
    r.addBuiltin(
        "LOG10", 1, 1,
        [](EvalContext &c, const Args &a) {
            return positiveOnly(
                c, a, [](double v) { return std::log10(v); }, false);
        },
        'N');
    r.addBuiltin(
        "EXP", 1, 1,
        [](EvalContext &c, const Args &a) {
            const double v = std::exp(a.number(0));
            // Above roughly 709.78 the result no longer fits a double and std::exp returns
            // infinity, which must not travel on as a value.
            if (!std::isfinite(v))
                throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
            return computed(c, v);
        },
        'N');
    r.addBuiltin("PI", 0, 0, [](EvalContext &c, const Args &) { return computed(c, M_PI); });
    r.addBuiltin("MAX", 2, -1, [](EvalContext &, const Args &a) { return extreme(a, true); });
    r.addBuiltin("MIN", 2, -1, [](EvalContext &, const Args &a) { return extreme(a, false); });
    r.addBuiltin(
        "RGB", 3, 3,
        [](EvalContext &, const Args &a) {
            const int red = a.integer(0), green = a.integer(1), blue = a.integer(2);
            for (int part : {red, green, blue}) {
                if (part < 0 || part > 255)
                    a.invalid();
            }
            // Red takes the lowest byte: (1, 2, 3) gives 1 + 512 + 196608 = 197121. The range
            // check above keeps one part from spilling into the next.
            return whole(qint64(red) + qint64(green) * 256 + qint64(blue) * 65536);
        },
        'N');
}

} // namespace remit
