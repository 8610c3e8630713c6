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

double toUnit(double amount, double unit, double shift)
{
    if (unit == 0)
        unit = 0.0001;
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
