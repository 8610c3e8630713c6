/*
 * Turns values into text and reads dates and numbers back out of text, without shared state. The
 * date readers pass one position, `at`, from helper to helper, so each picks up where the last
 * stopped; parseDateTime() reads its clock from where readDate() ended. Printing numbers rests on
 * fixedNumber(), which rounds first and then prints: plainNumber() trims its result and
 * strNumber() retries it with fewer decimals. defaultText() and plainValueText() choose among
 * these by the value's type.
 */
#include "platform/xbase/eval/value_text.h"

#include <charconv>
#include <cmath>

namespace remit {

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return QStringLiteral("  .  .    ");
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString dateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QStringLiteral("  .  .       :  :  ");
    return dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString dateKeyText(const QDate &date)
{
    if (!date.isValid())
        return QString(8, u' ');
    return date.toString(QStringLiteral("yyyyMMdd"));
}

namespace {

// ASCII digits only, because readInt() gets a digit's value by subtracting '0'; digits of other
// scripts would give wrong numbers.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads up to `maxDigits` digits at `*at`; -1 when there is none.
int readInt(QStringView text, qsizetype *at, int maxDigits, int *digits = nullptr)
{
    int value = 0;
    int n = 0;
    // Stops at the limit even when more digits follow: "0103" with a limit of 2 gives 1 and leaves
    // "03" for the next read.
    while (*at < text.size() && n < maxDigits && isDigit(text[*at])) {
        value = value * 10 + (text[*at].unicode() - '0');
        ++*at;
        ++n;
    }
    if (digits)
        *digits = n;
    return n == 0 ? -1 : value;
}

void skipBlanks(QStringView text, qsizetype *at)
{
    while (*at < text.size() && text[*at] == u' ')
        ++*at;
}

bool readSeparator(QStringView text, qsizetype *at)
{
    if (*at < text.size() && (text[*at] == u'.' || text[*at] == u'/' || text[*at] == u'-')) {
        ++*at;
        return true;
    }
    return false;
}

QDate readDate(QStringView text, qsizetype *at)
{
    skipBlanks(text, at);
    const int day = readInt(text, at, 2);
    if (day < 0 || !readSeparator(text, at))
        return {};
    const int month = readInt(text, at, 2);
    if (month < 0 || !readSeparator(text, at))
        return {};
    int yearDigits = 0;
    int year = readInt(text, at, 4, &yearDigits);
    if (year < 0)
        return {};
    // The digits typed decide, not the value: "24" becomes 2024, while "0024" stays the year 24.
    if (yearDigits <= 2)
        year += 2000;
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

int decimalsOfShortest(double value)
{
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, so
    // 0.1 gives "0.1" and a count of 1 rather than its long binary expansion.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string s(buf, res.ptr);
    const size_t point = s.find('.');
    if (point == std::string::npos)
        return 0;
    return int(std::min<size_t>(s.size() - point - 1, 10));
}

} // namespace

QDate parseDate(QStringView text)
{
    qsizetype at = 0;
    return readDate(text, &at);
}

QDateTime parseDateTime(QStringView text)
{
    qsizetype at = 0;
    const QDate date = readDate(text, &at);
    if (!date.isValid())
        return {};
    skipBlanks(text, &at);
    int hour = 0, minute = 0, second = 0;
    if (at < text.size() && isDigit(text[at])) {
        hour = readInt(text, &at, 2);
        if (at < text.size() && text[at] == u':') {
            ++at;
            minute = qMax(0, readInt(text, &at, 2));
            if (at < text.size() && text[at] == u':') {
                ++at;
                second = qMax(0, readInt(text, &at, 2));
            }
        }
    }
    const QTime time(hour, minute, second);
    // An hour of 25 or a minute of 60 voids the whole result, the date included.
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

int effectiveDecimals(const Value &number)
{
    if (number.decimals() >= 0)
        return number.decimals();
    if (number.type() == Value::Type::Currency)
        return 4;
    const double v = number.number();
    if (!std::isfinite(v) || v == std::floor(v))
        return 0;
    return decimalsOfShortest(v);
}

QString fixedNumber(double value, int decimals)
{
    decimals = qBound(0, decimals, 18);
    const double rounded = roundHalfAway(value, decimals);
    QString text = QString::number(rounded, 'f', decimals);
    // A small negative can round to nothing but keep its sign: -0.004 at two decimals may print as
    // "-0.00", and loses its "-" here.
    if (text.startsWith(u'-')) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] != u'0' && text[i] != u'.') {
                allZero = false;
                break;
            }
        }
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

QString plainNumber(double value, int maxDecimals)
{
    QString text = fixedNumber(value, maxDecimals);
    // Zeros are trimmed only behind a point, otherwise 100 would shrink to 1. "2.000" becomes "2."
    // and then "2".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString strNumber(double value, int width, int decimals)
{
    if (width < 1)
        return QString();
    width = qMin(width, 255);
    // Each try rounds the original value afresh. 9.96 in width 3 with 2 decimals: "9.96" and
    // "10.0" are too long, so " 10" is returned.
    for (int d = qBound(0, decimals, 18); d >= 0; --d) {
        const QString text = fixedNumber(value, d);
        if (text.size() <= width)
            return text.rightJustified(width, u' ');
    }
    // The whole part does not fit: as many mantissa digits as the width allows.
    for (int k = width; k >= 0; --k) {
        // 1234567 in width 6 fails with one mantissa decimal ("1.2E+06", 7 characters) and fits
        // with none as " 1E+06"; in width 4 that is too long as well and asterisks result.
        QString text = QString::number(value, 'e', k).toUpper();
        if (k == 0)
            text.replace(QStringLiteral(".E"), QStringLiteral("E"));
        if (text.size() <= width)
            return text.rightJustified(width, u' ');
    }
    return QString(width, u'*');
}

double leadingNumber(QStringView text, int *decimals)
{
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    const qsizetype start = at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        ++at;
    qsizetype digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    int fraction = 0;
    if (at < text.size() && text[at] == u'.') {
        qsizetype after = at + 1;
        while (after < text.size() && isDigit(text[after])) {
            ++after;
            ++fraction;
        }
        // A point counts as part of the number with digits on either side, so "5." and ".5" are
        // read but a lone "." is not.
        if (fraction > 0 || digits > 0)
            at = after;
    }
    if (digits == 0 && fraction == 0) {
        if (decimals)
            *decimals = 0;
        return 0;
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        qsizetype e = at + 1;
        if (e < text.size() && (text[e] == u'-' || text[e] == u'+'))
            ++e;
        // The exponent is taken only with at least one digit; "12e+" reads as 12.
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            at = e;
        }
    }
    // Counts the mantissa's digits whatever the exponent does: "1.25e3" is 1250 with 2 decimals.
    if (decimals)
        *decimals = fraction;
    bool ok = false;
    const double v = text.mid(start, at - start).toString().toDouble(&ok);
    // The conversion fails for a number beyond the range of a double, such as "1e999", which
    // therefore gives 0.
    return ok ? v : 0;
}

QString defaultText(const Value &value)
{
    if (value.isNull())
        return QStringLiteral(".NULL.");
    switch (value.type()) {
    case Value::Type::Char:
    case Value::Type::Memo: return value.text();
    case Value::Type::Number: return fixedNumber(value.number(), effectiveDecimals(value));
    case Value::Type::Currency: return fixedNumber(value.number(), 4);
    case Value::Type::Date: return dateText(value.date());
    case Value::Type::DateTime: return dateTimeText(value.dateTime());
    case Value::Type::Logical: return value.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case Value::Type::Binary: return QString::fromLatin1(value.bytes());
    }
    return QString();
}

QString plainValueText(const Value &value)
{
    if (!value.isNull() && value.isNumeric())
        return plainNumber(value.number(), 10);
    if (!value.isNull() && value.type() == Value::Type::Binary)
        return QString::fromLatin1(value.bytes().toHex());
    return defaultText(value);
}

} // namespace remit
