#include "ui/grid/rules/grid_filter_builder.h"

#include "platform/xbase/eval/like_pattern.h"
#include "platform/xbase/eval/value_text.h"

#include <iterator>

namespace remit {

namespace {

// A number written as the default number-to-text conversion writes it (a whole number, rounded,
// ten characters wide), with its blanks removed.
QString wholeNumberText(const Value &v)
{
    return strNumber(v.number(), 10, 0).remove(u' ');
}

bool isDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool holdsDigit(const QString &s)
{
    for (QChar c : s) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

int dayOf(const Value &v, int part)
{
    const QDate d = v.type() == Value::Type::DateTime ? v.dateTime().date() : v.date();
    if (!d.isValid())
        return 0;
    return part == 0 ? d.day() : part == 1 ? d.month() : d.year();
}

ColumnCondition dateCondition(const QString &field, const QString &typed)
{
    static const char *const functions[] = {"DAY", "MONTH", "YEAR"};
    const QStringList parts = typed.split(u'.');
    QStringList terms;
    std::vector<std::pair<int, qint64>> wanted;
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        // The year takes the rest of the text, points and all.
        const QString part = (i == 2 ? parts.mid(2).join(u'.') : parts[i]).trimmed();
        if (!holdsDigit(part))
            continue;
        if (!isDigits(part) || part.size() > 18)
            return {false, {}, {}};
        const qint64 n = part.toLongLong();
        terms << QStringLiteral("%1(%2) = %3").arg(QLatin1String(functions[i]), field).arg(n);
        wanted.emplace_back(i, n);
    }
    if (terms.isEmpty())
        return {};
    ColumnCondition c;
    c.text = terms.join(QStringLiteral(" AND "));
    c.test = [wanted](const Value &v) {
        if (v.isNull())
            return false;
        for (const auto &[part, n] : wanted) {
            if (dayOf(v, part) != n)
                return false;
        }
        return true;
    };
    return c;
}

} // namespace

QString quoteLiteral(const QString &text)
{
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    // Both quotes: runs without a double quote in double quotes, each double quote in single ones.
    QStringList pieces;
    QString run;
    for (QChar c : text) {
        if (c == u'"') {
            if (!run.isEmpty())
                pieces << u'"' + run + u'"';
            run.clear();
            pieces << QStringLiteral("'\"'");
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        pieces << u'"' + run + u'"';
    return pieces.join(u'+');
}

namespace {

// Whether upper-casing each character alone gives what upper-casing the whole text gives: true for
// Latin, Greek and Cyrillic text without the few letters that turn into two (ß and its kind).
bool upperByCharacter(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0500 || u == 0x00DF || u == 0x0149 || u == 0x01F0 || u == 0x0390 || u == 0x03B0)
            return false;
    }
    return true;
}

// QChar::toUpper for one character, with the Latin and basic Cyrillic letters (all a grid of
// names holds) worked out in place: the library call for every character of every row is what a
// filter over a large list spends most of its time on.
char16_t upperOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u;
    if (u >= 0x0430 && u <= 0x044F)
        return char16_t(u - 0x20);
    if (u >= 0x0450 && u <= 0x045F)
        return char16_t(u - 0x50);
    if (u >= 0x0400 && u <= 0x042F)
        return u;
    return c.toUpper().unicode();
}

// The pattern against the text in upper case, without making an upper-cased copy for every row.
bool matchesUpper(QStringView pattern, QStringView text)
{
    if (!upperByCharacter(text))
        return patternMatches(pattern, text.toString().toUpper());
    return likePatternMatch(pattern, text, [](QStringView s, qsizetype i) { return QChar(upperOf(s[i])); });
}

// Whether the text in upper case holds `part` (upper case already, trimmed) somewhere: what
// "*part*" asks when the part has no wildcard of its own, without the pattern matcher's
// backtracking. The text is upper-cased once into a buffer and searched there.
bool containsUpper(QStringView text, QStringView part)
{
    if (part.isEmpty())
        return true;
    // A match ends on the part's last character, never a blank, so the blanks that pad a field's
    // value cannot take part in one.
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    if (text.size() < part.size())
        return false;
    char16_t folded[128];
    if (text.size() > qsizetype(std::size(folded)) || !upperByCharacter(text))
        return text.toString().toUpper().contains(part);
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = upperOf(text[i]);
    return QStringView(folded, text.size()).contains(part);
}

bool startsWithUpper(QStringView text, QStringView prefix)
{
    if (!upperByCharacter(text))
        return text.toString().toUpper().startsWith(prefix);
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (QChar(upperOf(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool patternMatches(QStringView pattern, QStringView text)
{
    return likeMatch(pattern, text);
}

char filterTypeOf(const Value &value)
{
    if (value.isNumeric())
        return 'N';
    return value.typeLetter();
}

ColumnCondition buildFilterCondition(char type, const QString &field, const QString &typed)
{
    if (typed.isEmpty())
        return {};
    const QString f = field.trimmed();
    switch (type) {
    case 'C': {
        const QString part = typed.trimmed().toUpper();
        const QString pattern = u'*' + part + u'*';
        ColumnCondition c;
        c.text = QStringLiteral("LIKE(%1, UPPER(%2))").arg(quoteLiteral(pattern), f);
        if (!part.contains(u'*') && !part.contains(u'?'))
            c.test = [part](const Value &v) { return !v.isNull() && containsUpper(v.text(), part); };
        else
            c.test = [pattern](const Value &v) { return !v.isNull() && matchesUpper(pattern, v.text()); };
        return c;
    }
    case 'N': {
        const QString pattern = u'*' + typed.trimmed().toUpper() + u'*';
        ColumnCondition c;
        c.text = QStringLiteral("LIKE(%1, UPPER(ALLTRIM(STR(%2))))").arg(quoteLiteral(pattern), f);
        c.test = [pattern](const Value &v) {
            return !v.isNull() && patternMatches(pattern, wholeNumberText(v).toUpper());
        };
        return c;
    }
    case 'D':
    case 'T': return dateCondition(f, typed);
    default: return {};
    }
}

QString joinConditions(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions) {
        if (!c.trimmed().isEmpty())
            parts << c;
    }
    return parts.join(QStringLiteral(" AND "));
}

bool findSeeks(char type, const QString &typed)
{
    switch (type) {
    case 'C':
    case 'N': return true;
    case 'D':
    case 'T':
        return !typed.mid(0, 2).trimmed().isEmpty() || !typed.mid(3, 2).trimmed().isEmpty()
            || !typed.mid(6, 4).trimmed().isEmpty();
    default: return false;
    }
}

namespace {
bool matchesFound(char type, const Value &value, const QString &typed);
} // namespace

bool findMatches(char type, const Value &value, const QString &typed)
{
    return findMatcher(type, typed)(value);
}

std::function<bool(const Value &)> findMatcher(char type, const QString &typed)
{
    if (type == 'C') {
        // The typed text is upper-cased once, not once a row.
        const QString prefix = typed.trimmed().toUpper();
        return [prefix](const Value &value) {
            return !value.isNull() && startsWithUpper(QStringView(value.text()).trimmed(), prefix);
        };
    }
    return [type, typed](const Value &value) { return matchesFound(type, value, typed); };
}

namespace {

bool matchesFound(char type, const Value &value, const QString &typed)
{
    if (value.isNull())
        return false;
    switch (type) {
    case 'C': return startsWithUpper(QStringView(value.text()).trimmed(), typed.trimmed().toUpper());
    case 'N': return wholeNumberText(value).startsWith(typed);
    case 'D':
    case 'T': {
        const QString parts[] = {typed.mid(0, 2).trimmed(), typed.mid(3, 2).trimmed(), typed.mid(6, 4).trimmed()};
        for (int i = 0; i < 3; ++i) {
            if (parts[i].isEmpty())
                continue;
            bool ok = false;
            const int n = parts[i].toInt(&ok);
            if (!ok || dayOf(value, i) != n)
                return false;
        }
        return true;
    }
    default: return false;
    }
}

} // namespace

} // namespace remit
