/*
 * Turns a value into text under a picture of function codes and a template. formatPicture splits
 * the picture once, settles nulls and zeros blanked by Z, then sends the value by its type to the
 * number filler, the text filler or its default text. Upper-casing and alignment come last and
 * work on the finished text. The helpers keep no state: codes and template travel together in one
 * Picture, and the decimal point and separator come from the session settings passed in.
 */
#include "platform/xbase/eval/picture_format.h"

#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/session/session_settings.h"

#include <cmath>

namespace remit {

namespace {

struct Picture {
    QString codes;   // upper-cased function codes
    QString pattern; // the template
    bool has(char c) const { return codes.contains(QChar::fromLatin1(c)); }
};

// The first blank ends the codes: "@L 999" gives codes "L" and template "999". With no blank,
// everything after "@" is codes and the template stays empty, which callers take as "use the
// default text".
Picture splitPicture(const QString &picture)
{
    Picture p;
    if (picture.startsWith(u'@')) {
        const qsizetype blank = picture.indexOf(u' ');
        p.codes = picture.mid(1, blank < 0 ? -1 : blank - 1).toUpper();
        p.pattern = blank < 0 ? QString() : picture.mid(blank + 1);
    } else {
        p.pattern = picture;
    }
    return p;
}

bool isDigitSlot(QChar c)
{
    return c == u'9' || c == u'#';
}

// The slots after the point set the rounding, and those before it limit the whole part. 1234.5 in
// "9,999.99" rounds to two places, its "1234" fills the four whole slots from the right and "50"
// the fraction from the left.
QString formatNumber(double value, const Picture &p, const SessionSettings &settings)
{
    const QString &pattern = p.pattern;
    const qsizetype point = pattern.indexOf(u'.');
    int decimals = 0;
    if (point >= 0) {
        for (qsizetype i = point + 1; i < pattern.size(); ++i)
            decimals += isDigitSlot(pattern[i]) ? 1 : 0;
    }
    const double rounded = roundHalfAway(value, decimals);
    const bool negative = rounded < 0 && fixedNumber(rounded, decimals).startsWith(u'-');
    const QString digits = fixedNumber(std::fabs(rounded), decimals);
    const qsizetype dot = digits.indexOf(u'.');
    const QString whole = dot < 0 ? digits : digits.left(dot);
    const QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);

    const qsizetype intEnd = point >= 0 ? point : pattern.size();
    int digitSlots = 0;
    for (qsizetype i = 0; i < intEnd; ++i)
        digitSlots += isDigitSlot(pattern[i]) ? 1 : 0;
    const bool parens = p.has('(');
    // A minus sign needs a digit slot of its own unless parentheses show it, so -123 in "999"
    // needs four slots and gives "***".
    const int needed = int(whole.size()) + (negative && !parens ? 1 : 0);
    if (needed > digitSlots || (whole.isEmpty() && digitSlots == 0 && point < 0))
        return QString(pattern.size(), u'*');

    QString out(pattern.size(), u' ');
    // The whole part, from the right.
    qsizetype d = whole.size() - 1;
    bool signPlaced = !negative || parens;
    const QChar fill = p.has('L') ? u'0' : u' ';
    for (qsizetype i = intEnd - 1; i >= 0; --i) {
        const QChar c = pattern[i];
        if (isDigitSlot(c)) {
            if (d >= 0) {
                out[i] = whole[d--];
            } else if (!signPlaced && !p.has('L')) {
                out[i] = u'-';
                signPlaced = true;
            } else {
                out[i] = fill;
            }
        } else if (c == u',') {
            // A separator appears only while digits remain to its left: 123 in "9,999" leaves the
            // comma's place filled like an unused slot.
            out[i] = d >= 0 ? settings.separator : fill;
        } else {
            out[i] = c;
        }
    }
    // Under L the loop above writes zeros and holds the sign back: -5 in "@L 999" is "005" here
    // and becomes "-05". The width check guarantees that the first slot holds a fill zero, not a
    // digit.
    if (!signPlaced) {
        // Leading zeros fill every slot: the sign takes the first one.
        for (qsizetype i = 0; i < intEnd; ++i) {
            if (isDigitSlot(pattern[i])) {
                out[i] = u'-';
                break;
            }
        }
    }
    if (point >= 0) {
        out[point] = settings.point;
        qsizetype f = 0;
        for (qsizetype i = point + 1; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (isDigitSlot(c))
                out[i] = f < fraction.size() ? fraction[f++] : u'0';
            else if (c == u',')
                out[i] = settings.separator;
            else
                out[i] = c;
        }
    }
    // The brackets go outside the trimmed number, so the result can differ in length from the
    // template.
    if (negative && parens)
        out = u'(' + out.trimmed() + u')';
    return out;
}

// The result is as long as the template: short text is filled out with blanks and surplus text is
// dropped. "123456" gives "12-34" with "@R 99-99", but "12-45" without R.
QString formatText(const QString &text, const Picture &p)
{
    const QString &pattern = p.pattern;
    const bool insert = p.has('R');
    QString out;
    qsizetype t = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar upper = c.toUpper();
        const bool slot = upper == u'X' || c == u'9' || c == u'#' || c == u'!' || upper == u'A' || upper == u'N'
            || upper == u'Y' || upper == u'L';
        if (slot) {
            const QChar ch = t < text.size() ? text[t] : u' ';
            ++t;
            out += (c == u'!' ? ch.toUpper() : ch);
        } else {
            out += c;
            if (!insert)
                ++t; // the literal stands in place of the character under it
        }
    }
    return out;
}

// The first code present wins, in the order T, B, J, I. Centring puts an odd blank on the right:
// "ab" in width 5 gets one before and two after.
QString align(QString text, const Picture &p, qsizetype width)
{
    if (p.has('T'))
        return text.trimmed();
    if (p.has('B'))
        return text.trimmed().leftJustified(width, u' ');
    if (p.has('J'))
        return text.trimmed().rightJustified(width, u' ');
    if (p.has('I')) {
        const QString t = text.trimmed();
        const qsizetype left = (width - t.size()) / 2;
        return (QString(qMax<qsizetype>(left, 0), u' ') + t).leftJustified(width, u' ');
    }
    return text;
}

} // namespace

QString formatPicture(const Value &value, const QString &picture, const SessionSettings &settings)
{
    const Picture p = splitPicture(picture);
    if (value.isNull())
        return QStringLiteral(".NULL.");
    QString out;
    if (value.isNumeric()) {
        // The value itself is tested, not its rounded form, so 0.004 in "@Z 9.99" still prints
        // digits.
        if (p.has('Z') && value.number() == 0)
            return QString(p.pattern.isEmpty() ? 0 : p.pattern.size(), u' ');
        if (p.pattern.isEmpty()) {
            out = defaultText(value);
            if (p.has('(') && value.number() < 0)
                out = u'(' + out.mid(1) + u')';
        } else {
            out = formatNumber(value.number(), p, settings);
        }
    } else if (value.isText()) {
        out = p.pattern.isEmpty() ? value.text() : formatText(value.text(), p);
    } else if (value.type() == Value::Type::Logical
               && p.pattern.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0) {
        out = value.logical() ? QStringLiteral("Y") : QStringLiteral("N");
    } else if (value.type() == Value::Type::Logical
               && p.pattern.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0) {
        out = value.logical() ? QStringLiteral("T") : QStringLiteral("F");
    } else {
        out = defaultText(value);
    }
    // Upper-casing can lengthen a text, so it must precede the width measured for align.
    if (p.has('!'))
        out = out.toUpper();
    return align(out, p, out.size());
}

} // namespace remit
