/*
 * Holds one typed value, which may be null, and rounds decimals. Dates are kept as a Julian day
 * and currency as a whole count of ten-thousandths, both in the same bits, while text, bytes and
 * date-times have members of their own. Rounding first tries plain arithmetic and turns to the
 * decimal digits when the value lies too near a half; currencyFromDouble() relies on it to get a
 * whole count.
 */
#include "platform/xbase/value.h"

#include "platform/xbase/xbase_error.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace remit {

Value::Value(Type type, bool null) : m_null(null), m_type(type)
{
    // Zero bits would be Julian day 0, which QDate takes for a real day; the number of a null
    // QDate reads back as an invalid date.
    if (type == Type::Date)
        m_bits = quint64(QDate().toJulianDay());
    constructHeld();
}

Value Value::null(Type type)
{
    return Value(type, true);
}

Value Value::currency(qint64 tenThousandths)
{
    Value v(Type::Currency, false);
    v.m_bits = quint64(tenThousandths);
    v.m_decimals = 4;
    return v;
}

Value Value::currencyFromDouble(double amount)
{
    // 2.5 becomes 25000 units. Rounding comes before the range test, so the test sees the very
    // count that is stored.
    const double units = roundHalfAway(amount * 10000.0, 0);
    // Past 2^63 ten-thousandths the count would wrap into a wrong amount (NaN fails the test too).
    if (!(std::fabs(units) < 9223372036854775808.0))
        throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
    return currency(qint64(units));
}

Value Value::memo(const QString &text)
{
    Value v(Type::Memo, false);
    v.m_text = text;
    return v;
}

Value Value::binary(const QByteArray &bytes)
{
    Value v(Type::Binary, false);
    v.m_bytes = bytes;
    return v;
}

Value Value::empty(Type type)
{
    switch (type) {
    case Type::Char: return Value(QString());
    case Type::Memo: return memo(QString());
    case Type::Number: return Value(0.0, 0);
    case Type::Currency: return currency(0);
    case Type::Date: return Value(QDate());
    case Type::DateTime: return Value(QDateTime());
    case Type::Logical: return Value(false);
    case Type::Binary: return binary(QByteArray());
    }
    return {};
}

QDate Value::date() const
{
    if (m_type == Type::Date)
        return QDate::fromJulianDay(dayBits());
    if (m_type == Type::DateTime)
        return m_dateTime.date();
    return {};
}

QDateTime Value::dateTime() const
{
    if (m_type == Type::DateTime)
        return m_dateTime;
    // A date counts as its first moment in local time; an invalid one gives an invalid date-time.
    if (m_type == Type::Date) {
        const QDate day = date();
        if (day.isValid())
            return day.startOfDay();
    }
    return {};
}

// Null is not empty: it is a state of its own. Text of nothing but spaces, tabs and line ends is
// empty, as are zero, false and an invalid date.
bool Value::isEmpty() const
{
    if (m_null)
        return false;
    switch (m_type) {
    case Type::Char:
    case Type::Memo:
        for (QChar c : m_text) {
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                return false;
        }
        return true;
    case Type::Number: return numberBits() == 0;
    case Type::Currency: return m_bits == 0;
    case Type::Date: return !date().isValid();
    case Type::DateTime: return !m_dateTime.isValid();
    case Type::Logical: return !m_logical;
    case Type::Binary: return m_bytes.isEmpty();
    }
    return true;
}

// Types are not converted: a Char and a Memo with the same text differ, as do Number 1 and
// Currency 1. Two nulls of one type are equal, and the decimals of a number play no part.
bool Value::operator==(const Value &other) const
{
    if (m_type != other.m_type || m_null != other.m_null)
        return false;
    if (m_null)
        return true;
    switch (m_type) {
    case Type::Char:
    case Type::Memo: return m_text == other.m_text;
    case Type::Number: return numberBits() == other.numberBits();
    case Type::Currency: return m_bits == other.m_bits;
    case Type::Date: return date() == other.date();
    case Type::DateTime: return m_dateTime == other.m_dateTime;
    case Type::Logical: return m_logical == other.m_logical;
    case Type::Binary: return m_bytes == other.m_bytes;
    }
    return false;
}

QString Value::debugString() const
{
    const QString letter = QString(QChar::fromLatin1(typeLetter()));
    if (m_null)
        return letter + QStringLiteral(":.NULL.");
    switch (m_type) {
    case Type::Char:
    case Type::Memo: return letter + QStringLiteral(":\"") + m_text + u'"';
    // Seventeen significant digits tell any two different doubles apart.
    case Type::Number: return letter + u':' + QString::number(numberBits(), 'g', 17);
    // The raw count is shown, so 1.2345 reads 12345e-4.
    case Type::Currency: return letter + u':' + QString::number(qint64(m_bits)) + QStringLiteral("e-4");
    case Type::Date: return letter + u':' + date().toString(QStringLiteral("dd.MM.yyyy"));
    case Type::DateTime: return letter + u':' + m_dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case Type::Logical: return letter + (m_logical ? QStringLiteral(":.T.") : QStringLiteral(":.F."));
    case Type::Binary: return letter + u':' + QString::fromLatin1(m_bytes.toHex());
    }
    return letter;
}

namespace {

// The rounding without the digit text, when the value lies clear of a half: the scaled value is
// within a few units in the last place of the decimal people see, so when its fraction is not near
// one half the side it falls on is the decimal's, and the nearest double to the rounded decimal is
// the quotient of two exact doubles. False when the digits must decide.
bool roundClearOfHalf(double value, int decimals, double *out)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Negative places, which round to tens or hundreds, go to the digits: 1250 to -2 places gives
    // 1300.
    if (decimals < 0 || decimals > 15)
        return false;
    const double scale = powers[decimals];
    const double scaled = std::fabs(value) * scale;
    // Below 4e15 both the whole part and the next whole number are exact doubles. The test is
    // negated so that NaN is turned away too.
    if (!(scaled < 4e15))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // 1.005 to 2 places scales to just under 100.5, which would round down to 1.00; so near a half
    // the digits decide, and they give 1.01. The margin grows with the value, as the error of the
    // product does.
    if (std::fabs(fraction - 0.5) <= scaled * 1e-14 + 1e-9)
        return false;
    // 2.344 to 2 places: 234.4 has the fraction 0.4, so 234 / 100 gives 2.34.
    const double rounded = (fraction < 0.5 ? whole : whole + 1) / scale;
    *out = value < 0 ? -rounded : rounded;
    return true;
}

} // namespace

double roundHalfAway(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    double fast = 0;
    if (roundClearOfHalf(value, decimals, &fast))
        return fast;
    return roundHalfAwayByText(value, decimals);
}

double roundHalfAwayByText(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    // The shortest text that reads back as this double is the decimal value people see.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const size_t e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (s[i] != '.')
            digits += s[i];
    }
    // digits d0 d1 d2 ... stand for d0.d1d2... * 10^exponent; keep those down to 10^-decimals.
    const long keep = long(exponent) + 1 + decimals;
    if (keep >= long(digits.size()))
        return value; // nothing beyond the asked places
    // Even the first digit lies more than one place below the last one kept, so the value is under
    // half a unit: 0.04 to 0 places is 0.
    if (keep < 0)
        return negative ? -0.0 : 0.0;
    // The first dropped digit settles it, since halves go away from zero whatever follows.
    bool up = digits[size_t(keep)] >= '5';
    std::string kept = digits.substr(0, size_t(keep));
    int carryExponent = exponent;
    if (up) {
        long i = long(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
            } else {
                ++kept[size_t(i)];
                break;
            }
        }
        // The carry ran off the front. 9.995 to 2 places keeps 999, which turns to 000 and then
        // 1000 with the exponent up by one: 10. With no digit kept, as for 0.5 to 0 places, the
        // new 1 is the whole result.
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++carryExponent;
        }
    }
    // No digit was kept and none carried in, as for 0.3 to 0 places.
    if (kept.empty())
        return negative ? -0.0 : 0.0;
    std::string text = kept.substr(0, 1) + "." + (kept.size() > 1 ? kept.substr(1) : std::string("0")) + "e"
        + std::to_string(carryExponent);
    // Reading the text back gives the double nearest to the rounded decimal, with no error from
    // scaling.
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return negative ? -result : result;
}

} // namespace remit
