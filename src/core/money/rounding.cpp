#include "core/money/rounding.h"

#include "platform/xbase/value.h"

#include <cmath>

namespace remit {

namespace {

// The quotient kept to 15 significant digits: 12.345 / 0.01 is 1234.4999999999998 in binary, and
// the half must be seen as a half.
double cleanQuotient(double q)
{
    if (q == 0 || !std::isfinite(q))
        return q;
    const int integerDigits = int(std::floor(std::log10(std::fabs(q)))) + 1;
    return roundHalfAway(q, std::max(15 - integerDigits, 0));
}

// The amount and the unit in whole hundred-millionths, when both have at most 8 decimals apart from
// noise and are small enough to be counted exactly.
bool inWholeUnits(double amount, double unit, qint64 *a, qint64 *u)
{
    if (!(std::fabs(amount) < 4e7) || !(unit > 0) || !(unit < 1e6))
        return false;
    const double scaledUnit = unit * 1e8;
    const double wholeUnit = std::nearbyint(scaledUnit);
    if (wholeUnit < 1 || std::fabs(scaledUnit - wholeUnit) > 1e-6)
        return false;
    *a = std::llround(roundHalfAway(amount, 8) * 1e8);
    *u = qint64(wholeUnit);
    return true;
}

// n / d to the nearest whole number, halves away from zero.
qint64 roundedQuotient(__int128 n, __int128 d)
{
    const __int128 magnitude = (n < 0 ? -n : n) * 2 + d;
    const qint64 q = qint64(magnitude / (d * 2));
    return n < 0 ? -q : q;
}

double toUnit(double amount, double unit, double shift)
{
    if (unit == 0)
        unit = 0.0001;
    qint64 whole = 0, u = 0;
    // In whole units of 1e-8 the quotient is exact: no noise to remove, no half to mistake. The
    // shift is 0.01 of a unit or nothing.
    if (inWholeUnits(amount, unit, &whole, &u)) {
        const qint64 q =
            shift == 0 ? roundedQuotient(whole, u) : roundedQuotient(__int128(whole) * 100 - u, __int128(u) * 100);
        return double(q * u) / 1e8;
    }
    const double a = roundHalfAway(amount, 8);
    const double q = roundHalfAway(cleanQuotient(cleanQuotient(a / unit) - shift), 0);
    // The product carries noise of its own (3 * 0.1); no unit has more than 8 places.
    return roundHalfAway(q * unit, 8);
}

} // namespace

double P031(double amount, double unit)
{
    return toUnit(amount, unit, 0);
}

double P030(double amount, double unit)
{
    return toUnit(amount, unit, 0.01);
}

} // namespace remit
