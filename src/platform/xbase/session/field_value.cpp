/*
 * Converts a value to the form a table field can store, and builds the value for a blank row.
 * fitToField settles nulls first and then goes by the field's type letter: the numeric types pass
 * through fitNumber, the other types are checked or converted in place. A value that cannot be
 * held leaves through mismatch or overflow, which throw and never return, so a caller gets either
 * a fitting value or an exception. The functions share no state and leave the given value
 * unchanged.
 */
#include "platform/xbase/session/field_value.h"

#include "platform/xbase/xbase_error.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace remit {

namespace {

[[noreturn]] void mismatch(const Field &field, const Value &value)
{
    throw XbaseError(XbaseError::DataTypeMismatch,
                     QStringLiteral("Data type mismatch: field %1 (%2) cannot hold %3.")
                         .arg(field.name, QString(QChar::fromLatin1(field.type)), value.debugString()));
}

[[noreturn]] void overflow(const Field &field)
{
    throw XbaseError(XbaseError::NumericOverflow,
                     QStringLiteral("Numeric overflow. Data was lost (field %1).").arg(field.name));
}

// Characters of the number written with `decimals` places, as a numeric field stores it (a zero
// never shows a minus sign).
int fixedLength(double number, int decimals)
{
    // Minus zero compares equal to zero, so this drops its sign: with two decimals it counts as
    // the 4 characters of 0.00, not the 5 of -0.00.
    if (number == 0)
        number = 0;
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals);
    // A text too long for the buffer counts as the largest int, so it exceeds the field's width
    // and ends as an overflow.
    return result.ec == std::errc() ? int(result.ptr - text) : std::numeric_limits<int>::max();
}

Value fitNumber(const Field &field, const Value &value)
{
    if (!value.isNumeric())
        mismatch(field, value);
    const double number = value.number();
    // NaN has to stop here: each range comparison below is false for it, and its text is short
    // enough to pass a width test.
    if (!std::isfinite(number))
        overflow(field);
    switch (field.type) {
    case 'I': {
        // Rounding comes before the range test: 2147483647.4 becomes 2147483647 and fits, while
        // 2147483647.5 becomes 2147483648 and overflows.
        const double whole = roundHalfAway(number, 0);
        if (whole < double(std::numeric_limits<qint32>::min()) || whole > double(std::numeric_limits<qint32>::max()))
            overflow(field);
        return Value(whole, 0);
    }
    // The number itself is not rounded here; the field's decimals only go along with it.
    case 'B': return Value(number, field.decimals);
    default: {
        // N and F hold the number as text of the field's width: it must fit there.
        const double rounded = roundHalfAway(number, field.decimals);
        // Below 10^digits the text has at most that many digits before the point, beside a sign:
        // it fits without being written out. Only a number near the width's limit is measured.
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                            1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
        // Takes the point, the decimals and one sign off the width. Width 8 with 2 decimals leaves
        // 8 - 3 - 1 = 4, so anything below 10000 in size fits at once.
        const int digits = field.width - (field.decimals > 0 ? field.decimals + 1 : 0) - 1;
        const bool fits = digits >= 1 && digits <= 20 && std::fabs(rounded) < powers[digits];
        // In that field 12345.67 fails the quick test but measures 8 characters and is kept;
        // -12345.67 measures 9 and overflows.
        if (!fits && fixedLength(rounded, field.decimals) > field.width)
            overflow(field);
        return Value(rounded, field.decimals);
    }
    }
}

} // namespace

Value blankOf(const Field &field)
{
    if (field.type == 'C')
        return Value(QString(field.width, u' '));
    if (field.type == 'N' || field.type == 'F' || field.type == 'I' || field.type == 'B')
        return Value(0.0, field.type == 'I' ? 0 : field.decimals);
    return Value::empty(field.valueType());
}

Value fitToField(const Field &field, const Value &value)
{
    // Nulls are settled before the type switch, so a null of another type is no mismatch: it
    // becomes a null of the field's own type.
    if (value.isNull()) {
        if (!field.nullable)
            throw XbaseError(XbaseError::NullNotAllowed,
                             QStringLiteral("Field %1 does not accept null values.").arg(field.name));
        return Value::null(field.valueType());
    }
    switch (field.type) {
    case 'C': {
        if (!value.isText())
            mismatch(field, value);
        QString text = value.text();
        text.resize(field.width, u' '); // cut or padded with blanks to the width
        return Value(std::move(text));
    }
    case 'N':
    case 'F':
    case 'I':
    case 'B': return fitNumber(field, value);
    case 'Y':
        if (value.type() == Value::Type::Currency)
            return value;
        if (value.type() == Value::Type::Number)
            return Value::currencyFromDouble(value.number());
        mismatch(field, value);
    case 'D':
        if (value.type() == Value::Type::Date)
            return value;
        // The time of day is lost here without an error.
        if (value.type() == Value::Type::DateTime)
            return Value(value.date());
        mismatch(field, value);
    case 'T':
        if (value.type() == Value::Type::DateTime)
            return value;
        if (value.type() == Value::Type::Date)
            return Value(value.dateTime());
        mismatch(field, value);
    case 'L':
        if (value.type() != Value::Type::Logical)
            mismatch(field, value);
        return value;
    default: // memo kinds
        if (field.valueType() == Value::Type::Binary) {
            if (value.type() != Value::Type::Binary)
                mismatch(field, value);
            return value;
        }
        // Text for a memo is neither cut nor padded, as the field's width does not limit it.
        if (!value.isText())
            mismatch(field, value);
        return Value::memo(value.text());
    }
}

} // namespace remit
