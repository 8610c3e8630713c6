/*
 * Text builtins, together with the two conversions between characters and windows-1251 bytes that
 * CHR and ASC rest on. Small helpers do the trimming, word splitting, searching, padding and
 * replacing, and the handlers registered at the end unpack arguments and call them. Positions are
 * counted from 1 on the outside and from 0 inside QString, so 0 is free to mean "not found".
 * Builders whose result can outgrow their arguments call requireTextLength before they allocate.
 * The one piece of shared state is the byte table, which is filled once and then only read.
 */
#include "platform/xbase/eval/functions_common.h"
#include "platform/xbase/eval/like_pattern.h"
#include "platform/xbase/eval/picture_format.h"
#include "platform/xbase/eval/text_limit.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/limits.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace remit {

namespace fn {

QChar charOfByte(int byte)
{
    // Decoded on the first call and kept; C++ makes the initialisation of a local static safe
    // between threads. The size check guarantees 256 entries, which together with the mask below
    // keeps every index in range, even if the decoder gives nothing usable.
    static const QString table = [] {
        QByteArray bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[i] = char(i);
        QStringDecoder decoder("windows-1251");
        QString s = decoder.decode(bytes);
        return s.size() == 256 ? s : QString(256, u'?');
    }();
    return table[byte & 0xFF];
}

int byteOfChar(QChar c)
{
    // The code page agrees with ASCII below 0x80, so these characters need no encoder.
    if (c.unicode() < 0x80)
        return c.unicode();
    QStringEncoder encoder("windows-1251");
    const QByteArray b = encoder.encode(QString(c));
    // A character the code page lacks becomes '?'. The cast to quint8 matters where char is
    // signed: Cyrillic А is byte 0xC0 and must come out as 192, not -64.
    return b.isEmpty() || encoder.hasError() ? '?' : quint8(b[0]);
}

} // namespace fn

namespace {

using namespace fn;

bool isBlankChar(QChar c)
{
    // Only the space counts as blank, so tabs and line breaks survive a plain trim.
    return c == u' ';
}

QString trimLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlankChar(s[i]))
        ++i;
    return s.mid(i);
}

QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && isBlankChar(s[n - 1]))
        --n;
    return s.left(n);
}

// ALLTRIM(text, flags, chars...): the given texts are cut from both ends instead of blanks.
QString trimGiven(QString s, const Args &a, bool left, bool right)
{
    // Bit 1 of the flags makes the cut ignore case.
    const Qt::CaseSensitivity cs = a.integer(1) & 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QStringList cuts;
    for (int i = 2; i < a.size(); ++i) {
        // Empty texts must be left out: each string starts and ends with one, so the loop below
        // would never finish.
        if (!a.text(i).isEmpty())
            cuts << a.text(i);
    }
    if (cuts.isEmpty())
        cuts << QStringLiteral(" ");
    bool changed = true;
    // Passes repeat until one cuts nothing, because removing one text can expose another. Cutting
    // "x" and "y" from the left of "xyxA" leaves "xA" after the first pass and "A" after the
    // second.
    while (changed && !s.isEmpty()) {
        changed = false;
        for (const QString &c : cuts) {
            if (left && s.startsWith(c, cs)) {
                s.remove(0, c.size());
                changed = true;
            }
            if (right && s.endsWith(c, cs)) {
                s.chop(c.size());
                changed = true;
            }
        }
    }
    return s;
}

Value trimmed(const Args &a, bool left, bool right)
{
    const QString s = a.text(0);
    // Any second argument selects the version with flags, even when no texts to cut follow;
    // trimGiven then cuts single spaces.
    if (a.size() > 1)
        return Value(trimGiven(s, a, left, right));
    if (left && right)
        return Value(trimLeft(trimRight(s)));
    return Value(left ? trimLeft(s) : trimRight(s));
}

QString proper(const QString &s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Only a space begins a new word, so "o'neil-smith" becomes "O'neil-smith". A word that
        // opens with a digit gets no capital: "1st" stays as it is.
        start = c == u' ';
    }
    return out;
}

QString delimitersOf(const Args &a, int i)
{
    return a.has(i) ? a.text(i) : QStringLiteral(" \t\r\n");
}

// Each character of delimiters separates on its own, and a run of them counts as one gap: "a,,b"
// split at "," gives two words. Empty words are never returned, which GETWORDCOUNT and GETWORDNUM
// both rely on.
QStringList wordsOf(const QString &s, const QString &delimiters)
{
    QStringList words;
    QString word;
    for (QChar c : s) {
        if (delimiters.contains(c)) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// Returns the 1-based position of the given occurrence, or 0 when there are fewer, the needle is
// empty or the occurrence is below 1. Each search resumes one character past the last hit, not
// past the whole needle, so hits may overlap: "aa" is found in "aaa" at 1 and again at 2.
int occurrenceAt(const QString &needle, const QString &hay, int occurrence, Qt::CaseSensitivity cs, bool fromRight)
{
    if (needle.isEmpty() || occurrence < 1)
        return 0;
    qsizetype at = fromRight ? hay.size() : -1;
    for (int n = 0; n < occurrence; ++n) {
        // Going right to left, a hit at index 0 must end the search. QString::lastIndexOf reads a
        // start of -1 as the last character and would find the same hits again.
        at = fromRight ? (at - 1 < 0 ? -1 : hay.lastIndexOf(needle, at - 1, cs)) : hay.indexOf(needle, at + 1, cs);
        if (at < 0)
            return 0;
    }
    return int(at + 1);
}

QString padText(const Value &v)
{
    return v.isText() ? v.text() : defaultText(v);
}

QChar fillChar(const Args &a, int i)
{
    if (!a.has(i))
        return u' ';
    const QString f = a.text(i);
    return f.isEmpty() ? QChar(u' ') : f[0];
}

Value pad(const Args &a, int side) // 0 left, 1 right, 2 both
{
    const QString s = padText(a[0]);
    const int width = a.integer(1);
    if (width <= 0)
        return Value(QString());
    requireTextLength(width);
    // Text that is too long loses its right end whichever side is padded: "abcdef" to width 3 is
    // "abc" for PADL too.
    if (s.size() >= width)
        return Value(s.left(width));
    const QChar fill = fillChar(a, 2);
    const qsizetype missing = width - s.size();
    if (side == 0)
        return Value(QString(missing, fill) + s);
    if (side == 1)
        return Value(s + QString(missing, fill));
    // An odd remainder goes to the right: "abc" centred in 6 gets one fill character before it and
    // two after.
    const qsizetype left = missing / 2;
    return Value(QString(left, fill) + s + QString(missing - left, fill));
}

Value strtran(const Args &a)
{
    const QString s = a.text(0);
    const QString sought = a.text(1);
    const QString replacement = a.has(2) ? a.text(2) : QString();
    const int start = a.has(3) ? a.integer(3) : 1;
    const int count = a.has(4) ? a.integer(4) : -1;
    const Qt::CaseSensitivity cs = a.has(5) && (a.integer(5) & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty text would be found at the same place each time without moving from forward, and
    // the loop would not end.
    if (sought.isEmpty())
        return Value(s);
    QString out;
    qsizetype from = 0;
    int found = 0, replaced = 0;
    while (true) {
        const qsizetype at = s.indexOf(sought, from, cs);
        if (at < 0)
            break;
        ++found;
        out += s.mid(from, at - from);
        // Occurrences before start are counted but kept, and a negative count means no limit.
        // Replacing "X" by "-" in "aXbXc" with start 2 and count 1 gives "aXb-c".
        if (found >= start && (count < 0 || replaced < count)) {
            // Each piece is measured before it is added: a few replacements of long texts would
            // otherwise grow without bound.
            requireTextLength(qint64(out.size()) + replacement.size() + (s.size() - at - sought.size()));
            out += replacement;
            ++replaced;
        } else {
            // Copied from the source and not from sought, since a search that ignores case may
            // have matched other letters.
            out += s.mid(at, sought.size());
        }
        // Continues behind the match in the source, so inserted text is never searched again.
        from = at + sought.size();
    }
    out += s.mid(from);
    return Value(out);
}

Value chrtran(const Args &a)
{
    const QString s = a.text(0), from = a.text(1), to = a.text(2);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // The first place in from decides when a character is listed twice. Characters without a
        // partner in to are dropped: "abcd" with "bc" and "x" gives "axd". The result cannot be
        // longer than the source, so no length check is needed.
        const qsizetype i = from.indexOf(c);
        if (i < 0)
            out += c;
        else if (i < to.size())
            out += to[i];
    }
    return Value(out);
}

Value stuff(const Args &a)
{
    QString s = a.text(0);
    int start = a.integer(1);
    int n = a.integer(2);
    if (start < 1 || n < 0)
        a.invalid();
    // Start is limited first because the limit on n depends on it. A start past the end means
    // appending: for "abc" and start 10, start becomes 4 and n becomes 0. Since start is at most
    // size + 1, n cannot turn negative.
    start = qMin<int>(start, int(s.size()) + 1);
    n = qMin<int>(n, int(s.size()) - start + 1);
    const QString inserted = a.text(3);
    requireTextLength(qint64(s.size()) - n + inserted.size());
    s.replace(start - 1, n, inserted);
    return Value(s);
}

Value strExtract(const Args &a)
{
    const QString s = a.text(0), begin = a.text(1);
    const QString end = a.has(2) ? a.text(2) : QString();
    const int occurrence = a.has(3) ? a.integer(3) : 1;
    const int flags = a.has(4) ? a.integer(4) : 0;
    const Qt::CaseSensitivity cs = flags & 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    qsizetype at = -1;
    // With no opening text the extract begins at the first character and the occurrence plays no
    // part.
    if (begin.isEmpty()) {
        at = 0;
    } else {
        qsizetype from = 0;
        // Each search resumes behind the previous opening text. For "[a][b]" with "[", "]" and
        // occurrence 2, the hits are at 0 and 3, at becomes 4, the closing text is found at 5, and
        // the result is "b".
        for (int n = 0; n < occurrence; ++n) {
            at = s.indexOf(begin, from, cs);
            if (at < 0)
                return Value(QString());
            from = at + begin.size();
        }
        at += begin.size();
    }
    if (end.isEmpty())
        return Value(s.mid(at));
    const qsizetype stop = s.indexOf(end, at, cs);
    // Flag 2 accepts a missing closing text and returns the rest; without it the result is empty.
    if (stop < 0)
        return Value((flags & 2) ? s.mid(at) : QString());
    return Value(s.mid(at, stop - at));
}

} // namespace

void registerTextFunctions(FunctionRegistry &r)
{
    r.addBuiltin(
        "ALLTRIM", 1, -1, [](EvalContext &, const Args &a) { return trimmed(a, true, true); }, 'C');
    r.addBuiltin(
        "LTRIM", 1, -1, [](EvalContext &, const Args &a) { return trimmed(a, true, false); }, 'C');
    r.addBuiltin(
        "RTRIM", 1, -1, [](EvalContext &, const Args &a) { return trimmed(a, false, true); }, 'C');
    r.addBuiltin(
        "TRIM", 1, -1, [](EvalContext &, const Args &a) { return trimmed(a, false, true); }, 'C');
    r.addBuiltin(
        "UPPER", 1, 1, [](EvalContext &, const Args &a) { return Value(a.text(0).toUpper()); }, 'C');
    r.addBuiltin(
        "LOWER", 1, 1, [](EvalContext &, const Args &a) { return Value(a.text(0).toLower()); }, 'C');
    r.addBuiltin(
        "PROPER", 1, 1, [](EvalContext &, const Args &a) { return Value(proper(a.text(0))); }, 'C');
    r.addBuiltin(
        "LEFT", 2, 2,
        [](EvalContext &, const Args &a) {
            const int n = a.integer(1);
            // The test on n is needed because QString::left returns the whole text for a negative
            // length; RIGHT guards against the same.
            return Value(n <= 0 ? QString() : a.text(0).left(n));
        },
        'C');
    r.addBuiltin(
        "RIGHT", 2, 2,
        [](EvalContext &, const Args &a) {
            const int n = a.integer(1);
            return Value(n <= 0 ? QString() : a.text(0).right(n));
        },
        'C');
    r.addBuiltin(
        "SUBSTR", 2, 3,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            const int start = a.integer(1);
            const int n = a.has(2) ? a.integer(2) : int(s.size());
            // A start outside the text gives empty text, not an error. A length that runs past the
            // end is simply cut short by mid.
            if (start < 1 || start > s.size() || n <= 0)
                return Value(QString());
            return Value(s.mid(start - 1, n));
        },
        'C');
    r.addBuiltin(
        "LEN", 1, 1, [](EvalContext &, const Args &a) { return whole(a.text(0).size()); }, 'N');
    r.addBuiltin(
        "AT", 2, 3,
        [](EvalContext &, const Args &a) {
            return whole(occurrenceAt(a.text(0), a.text(1), a.integer(2, 1), Qt::CaseSensitive, false));
        },
        'N');
    r.addBuiltin(
        "ATC", 2, 3,
        [](EvalContext &, const Args &a) {
            return whole(occurrenceAt(a.text(0), a.text(1), a.integer(2, 1), Qt::CaseInsensitive, false));
        },
        'N');
    r.addBuiltin(
        "RAT", 2, 3,
        [](EvalContext &, const Args &a) {
            return whole(occurrenceAt(a.text(0), a.text(1), a.integer(2, 1), Qt::CaseSensitive, true));
        },
        'N');
    r.addBuiltin(
        "RATC", 2, 3,
        [](EvalContext &, const Args &a) {
            return whole(occurrenceAt(a.text(0), a.text(1), a.integer(2, 1), Qt::CaseInsensitive, true));
        },
        'N');
    r.addBuiltin(
        "OCCURS", 2, 2,
        [](EvalContext &, const Args &a) {
            const QString needle = a.text(0), hay = a.text(1);
            // QString finds an empty needle at each position, so it has to be answered before the
            // count starts.
            if (needle.isEmpty())
                return whole(0);
            qint64 n = 0;
            // Moves on by one character, so overlapping hits count: "aa" occurs twice in "aaa".
            for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + 1))
                ++n;
            return whole(n);
        },
        'N');
    r.addBuiltin(
        "STRTRAN", 2, 6, [](EvalContext &, const Args &a) { return strtran(a); }, 'C');
    r.addBuiltin(
        "CHRTRAN", 3, 3, [](EvalContext &, const Args &a) { return chrtran(a); }, 'C');
    r.addBuiltin(
        "STUFF", 4, 4, [](EvalContext &, const Args &a) { return stuff(a); }, 'C');
    r.addBuiltin(
        "STREXTRACT", 2, 5, [](EvalContext &, const Args &a) { return strExtract(a); }, 'C');
    r.addBuiltin(
        "REPLICATE", 2, 2,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            const int n = a.integer(1);
            if (n <= 0 || s.isEmpty())
                return Value(QString());
            // Multiplied in 64 bits, since the product of two int-sized numbers can pass the int
            // range and slip under the limit.
            requireTextLength(qint64(n) * s.size());
            return Value(s.repeated(n));
        },
        'C');
    r.addBuiltin(
        "SPACE", 1, 1,
        [](EvalContext &, const Args &a) {
            const int n = a.integer(0);
            requireTextLength(n);
            // A negative count passes the length check and is raised to 0 here, giving empty text.
            return Value(QString(qMax(n, 0), u' '));
        },
        'C');
    r.addBuiltin(
        "PADL", 2, 3, [](EvalContext &, const Args &a) { return pad(a, 0); }, 'C');
    r.addBuiltin(
        "PADR", 2, 3, [](EvalContext &, const Args &a) { return pad(a, 1); }, 'C');
    r.addBuiltin(
        "PADC", 2, 3, [](EvalContext &, const Args &a) { return pad(a, 2); }, 'C');
    r.addBuiltin(
        "STR", 1, 3,
        [](EvalContext &, const Args &a) { return Value(strNumber(a.number(0), a.integer(1, 10), a.integer(2, 0))); },
        'C');
    r.addBuiltin(
        "VAL", 1, 1,
        [](EvalContext &c, const Args &a) {
            int decimals = 0;
            const double v = leadingNumber(a.text(0), &decimals);
            // Keeps at least the session's decimals, and more when the text itself has more:
            // "1.2345" under a setting of 2 keeps 4.
            return Value(v, qMax(decimals, c.effectiveSettings().decimals));
        },
        'N');
    r.addBuiltin("TRANSFORM", 1, 2, [](EvalContext &c, const Args &a) {
        return Value(formatPicture(a[0], a.has(1) ? a.text(1) : QString(), c.effectiveSettings()));
    });
    r.addBuiltin(
        "CHR", 1, 1,
        [](EvalContext &, const Args &a) {
            const int n = a.integer(0);
            // Tested here because charOfByte masks its argument and would quietly turn 256 into 0.
            if (n < 0 || n > 255)
                a.invalid();
            return Value(QString(charOfByte(n)));
        },
        'C');
    r.addBuiltin(
        "ASC", 1, 1,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            // Looks at the first character alone; empty text gives 0, the same number as for
            // character 0.
            return whole(s.isEmpty() ? 0 : byteOfChar(s[0]));
        },
        'N');
    r.addBuiltin(
        "LIKE", 2, 2, [](EvalContext &, const Args &a) { return Value(likeMatch(a.text(0), a.text(1))); }, 'L');
    r.addBuiltin(
        "GETWORDCOUNT", 1, 2,
        [](EvalContext &, const Args &a) { return whole(wordsOf(a.text(0), delimitersOf(a, 1)).size()); }, 'N');
    r.addBuiltin(
        "GETWORDNUM", 2, 3,
        [](EvalContext &, const Args &a) {
            const QStringList words = wordsOf(a.text(0), delimitersOf(a, 2));
            const int n = a.integer(1);
            return Value(n >= 1 && n <= words.size() ? words[n - 1] : QString());
        },
        'C');
    r.addBuiltin(
        "ISDIGIT", 1, 1,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            // Only the digits 0 to 9 count, while the letter tests below use Unicode classes and
            // so accept letters of other scripts. All four look at the first character only and
            // are false for empty text.
            return Value(!s.isEmpty() && s[0] >= u'0' && s[0] <= u'9');
        },
        'L');
    r.addBuiltin(
        "ISALPHA", 1, 1,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            return Value(!s.isEmpty() && s[0].isLetter());
        },
        'L');
    r.addBuiltin(
        "ISUPPER", 1, 1,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            return Value(!s.isEmpty() && s[0].isUpper());
        },
        'L');
    r.addBuiltin(
        "ISLOWER", 1, 1,
        [](EvalContext &, const Args &a) {
            const QString s = a.text(0);
            return Value(!s.isEmpty() && s[0].isLower());
        },
        'L');
}

} // namespace remit
