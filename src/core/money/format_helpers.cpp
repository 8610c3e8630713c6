#include "core/money/format_helpers.h"

#include "platform/xbase/eval/text_limit.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>
#include <cmath>

namespace remit {

namespace {

QString wholeNumberText(double number)
{
    const double r = roundHalfAway(number, 0);
    if (std::fabs(r) < 9.0e18)
        return QString::number(qint64(r));
    return QString::number(r, 'f', 0);
}

// The number right-aligned in `width` characters. A number that does not fit is written as the
// widest number of its sign that does, so the key keeps its width and its place in the order.
QString fixedWidth(double value, int width, int decimals)
{
    QString text = fixedNumber(value, decimals);
    if (text.size() > width) {
        // Written digit by digit: a double this wide may not hold the limit exactly.
        const bool negative = value < 0;
        const int integerDigits = width - (decimals > 0 ? decimals + 1 : 0) - (negative ? 1 : 0);
        text = QString(negative ? 1 : 0, u'-') + QString(std::max(integerDigits, 0), u'9');
        if (decimals > 0)
            text += u'.' + QString(decimals, u'9');
    }
    return text.rightJustified(width, u' ');
}

// The collating alphabet of descending text keys, in ascending order of the code page 1251 codes.
// Latin "X" and Cyrillic "Ж" are left out, which keeps the alphabet at an even 160 characters.
const QString &mirrorAlphabet()
{
    static const QString alphabet = [] {
        QString a;
        for (char16_t c = 32; c <= 126; ++c) {
            if (c != u'X')
                a += QChar(c);
        }
        a += QStringLiteral("Ёё№");
        for (char16_t c = u'А'; c <= u'Я'; ++c) {
            if (c != u'Ж')
                a += QChar(c);
        }
        for (char16_t c = u'а'; c <= u'я'; ++c)
            a += QChar(c);
        return a;
    }();
    return alphabet;
}

QString mirrorText(const QString &text)
{
    const QString &alphabet = mirrorAlphabet();
    const qsizetype last = alphabet.size() - 1;
    QString out = text;
    for (QChar &c : out) {
        const qsizetype k = alphabet.indexOf(c);
        if (k >= 0)
            c = alphabet[last - k];
    }
    return out;
}

int clampInt(double v, int low, int high)
{
    if (!(v >= low))
        return low;
    if (v > high)
        return high;
    return int(v);
}

} // namespace

QString fun02(const Value &value, int width)
{
    QString text;
    if (!value.isNull()) {
        if (value.isText())
            text = value.text().trimmed();
        else if (value.isNumeric())
            text = wholeNumberText(value.number());
    }
    if (width <= 0)
        return QString();
    requireTextLength(width);
    if (text.size() > width)
        return text.right(width);
    return text.rightJustified(width, u'0');
}

QString NumToStr(const Value &number, int precision, int scale)
{
    if (scale < 0 || precision < 1 || precision > 36 || (scale > 0 && precision < scale + 3))
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Function argument value, type, or count is invalid."));
    const double n = number.isNull() ? 0.0 : number.number();
    if (n >= 0)
        return u'Z' + fixedWidth(n, precision, scale);
    // The complement runs from just below zero down to the most negative number the width holds
    // (-99999999999999.98 for 18 characters and 2 decimals), so a smaller number gives a
    // complement closer to zero, which is written with more leading blanks and sorts first. It is
    // worked out in whole units of the last place: a double cannot hold such numbers to the cent.
    const int integerDigits = precision - (scale > 0 ? scale + 1 : 0) - 1;
    __int128 base = 1;
    for (int i = 0; i < integerDigits + scale; ++i)
        base *= 10;
    base = -(base - 2);
    const double perUnit = std::pow(10.0, scale);
    __int128 complement = 0; // numbers below the base all share the smallest key
    if (n * perUnit > double(base)) {
        complement = base - __int128(std::round(roundHalfAway(n, scale) * perUnit));
        complement = std::min<__int128>(complement, 0);
    }
    QString digits;
    for (__int128 rest = -complement; rest > 0 || digits.size() <= scale; rest /= 10)
        digits.prepend(QChar(u'0' + int(rest % 10)));
    if (scale > 0)
        digits.insert(digits.size() - scale, u'.');
    if (complement < 0)
        digits.prepend(u'-');
    return u'A' + digits.rightJustified(precision, u' ');
}

QString Revers(const Value &value, int precision, int scale)
{
    if (value.isNull())
        return QString();
    switch (value.type()) {
    case Value::Type::Char:
    case Value::Type::Memo: return mirrorText(value.text());
    case Value::Type::Number:
    case Value::Type::Currency: return mirrorText(NumToStr(value, precision, scale));
    case Value::Type::Date: {
        const QDate d = value.date();
        const qint64 ymd = d.isValid() ? qint64(d.year()) * 10000 + d.month() * 100 + d.day() : 0;
        return QString::number(99999999 - ymd).rightJustified(10, u' ');
    }
    case Value::Type::DateTime: {
        const QDateTime t = value.dateTime();
        // An empty date-time mirrors as blanks do, so it keeps the width and comes last.
        const QString stamp = t.isValid() ? t.toString(QStringLiteral("yyyyMMddHHmmss")) : QString(14, u' ');
        return mirrorText(stamp);
    }
    default: return QString();
    }
}

double ModifyColor(const Value &colour, const Value &delta, const Value &channel)
{
    const int c = clampInt(colour.isNumeric() && !colour.isNull() ? colour.number() : 0, 0, 16777216);
    const double d = delta.isNumeric() && !delta.isNull() ? delta.number() : 0;
    const int ch = clampInt(channel.isNumeric() && !channel.isNull() ? channel.number() : 0, 0, 3);
    const int parts[3] = {c % 256, (c / 256) % 256, c / 65536};
    auto shifted = [d](int part) { return std::clamp(part + d, 0.0, 255.0); };
    if (ch > 0)
        return shifted(parts[ch - 1]);
    return shifted(parts[0]) + 256.0 * shifted(parts[1]) + 65536.0 * shifted(parts[2]);
}

QString StrCorrRus(const QString &text)
{
    static const QString latin = QStringLiteral("ABCEHKMOPTXacekmopxЁ");
    static const QString cyrillic = QStringLiteral("АВСЕНКМОРТХасекморхЕ");
    QString out = text;
    for (QChar &c : out) {
        const qsizetype k = latin.indexOf(c);
        if (k >= 0)
            c = cyrillic[k];
    }
    return out;
}

QString StrCorrRus(const Value &value)
{
    return value.isText() && !value.isNull() ? StrCorrRus(value.text()) : QString();
}

QString FnToLg(const QString &path)
{
    if (path.contains(u'"'))
        return path;
    return u'"' + path + u'"';
}

bool is_digit(const QString &text)
{
    const QString t = text.trimmed();
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace remit
