/*
 * Spells amounts in Russian words and cuts text into lines of fixed width. p025 rounds the amount,
 * splits its decimal text into whole units and kopecks, and spells the units in groups of three
 * digits from the highest down, each followed by its noun. p_str_r keeps nothing between calls: it
 * cuts from the start of the text again until it reaches the line asked for.
 */
#include "core/money/amount_words.h"

#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/value.h"
#include "platform/xbase/xbase_error.h"

#include <QStringList>

namespace remit {

namespace {

// These tables are indexed by digit. The empty entries only hold places, since addGroup writes no
// word for a zero and takes 10 to 19 from the teens.
const char16_t *const unitWords[] = {u"",     u"один",  u"два",  u"три",    u"четыре",
                                     u"пять", u"шесть", u"семь", u"восемь", u"девять"};
const char16_t *const teenWords[] = {u"десять",     u"одиннадцать", u"двенадцать", u"тринадцать",   u"четырнадцать",
                                     u"пятнадцать", u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"};
const char16_t *const tenWords[] = {u"",          u"",           u"двадцать",  u"тридцать",    u"сорок",
                                    u"пятьдесят", u"шестьдесят", u"семьдесят", u"восемьдесят", u"девяносто"};
const char16_t *const hundredWords[] = {u"",        u"сто",      u"двести",  u"триста",    u"четыреста",
                                        u"пятьсот", u"шестьсот", u"семьсот", u"восемьсот", u"девятьсот"};

struct GroupNames {
    QString one, few, many;
    // Takes the value of the last word spoken, not the last digit: 11 comes in as 11 and gets the
    // `many` form, where 21 comes in as 1 and gets `one`.
    const QString &pick(int lastWordValue) const
    {
        if (lastWordValue == 1)
            return one;
        if (lastWordValue >= 2 && lastWordValue <= 4)
            return few;
        return many;
    }
};

// Leaves out blank names, so an amount without a currency gets no stray space.
void addWord(QStringList &words, const QString &word)
{
    const QString w = word.trimmed();
    if (!w.isEmpty())
        words << w;
}

// The words of one group of three digits and its name, in the form its last word asks for.
void addGroup(QStringList &words, int group, const GroupNames &names, bool feminine)
{
    // Holds the value of the last word written: 121 ends with 1, 112 with 12, and 120 with 20.
    int last = 0;
    if (group >= 100) {
        last = (group / 100) * 100;
        words << QString::fromUtf16(hundredWords[group / 100]);
    }
    const int rest = group % 100;
    if (rest >= 10 && rest <= 19) {
        last = rest;
        words << QString::fromUtf16(teenWords[rest - 10]);
    } else {
        if (rest >= 20) {
            last = (rest / 10) * 10;
            words << QString::fromUtf16(tenWords[rest / 10]);
        }
        const int unit = rest % 10;
        if (unit > 0) {
            last = unit;
            if (feminine && unit == 1)
                words << QStringLiteral("одна");
            else if (feminine && unit == 2)
                words << QStringLiteral("две");
            else
                words << QString::fromUtf16(unitWords[unit]);
        }
    }
    addWord(words, names.pick(last));
}

void outOfRange()
{
    throw XbaseError(XbaseError::InvalidArgument,
                     QStringLiteral("Function argument value, type, or count is invalid."));
}

} // namespace

QString p025(double amount, const CurrencyWords &currency)
{
    const double rounded = roundHalfAway(amount, 4);
    // The negated comparison also catches NaN, for which every ordinary comparison is false.
    if (!(rounded >= 0) || rounded >= 1e12)
        outOfRange();
    // Split the decimal text, not the double, so that 21.99 has 99 kopecks and not 98.99999.
    const QString text = fixedNumber(rounded, 4);
    const qsizetype point = text.indexOf(u'.');
    qint64 whole = text.left(point).toLongLong();
    // The four decimals are rounded half up to two: 21.9949 gives (9949 + 50) / 100 = 99, and
    // 0.996 gives (9960 + 50) / 100 = 100, which is carried below.
    int kopecks = (text.mid(point + 1).toInt() + 50) / 100;
    if (kopecks == 100) {
        // 0.996 is one whole unit, never "100 коп."
        ++whole;
        kopecks = 0;
        // The carry can reach 10^12 after the first check passed. The top group would then be 1000
        // and index past the end of the hundreds table.
        if (whole >= 1000000000000LL)
            outOfRange();
    }

    const GroupNames names[4] = {
        {QStringLiteral("миллиард"), QStringLiteral("миллиарда"), QStringLiteral("миллиардов")},
        {QStringLiteral("миллион"), QStringLiteral("миллиона"), QStringLiteral("миллионов")},
        {QStringLiteral("тысяча"), QStringLiteral("тысячи"), QStringLiteral("тысяч")},
        {currency.one, currency.few, currency.many},
    };
    // 1234567 splits into 0, 1, 234 and 567.
    const int groups[4] = {int(whole / 1000000000), int(whole / 1000000 % 1000), int(whole / 1000 % 1000),
                           int(whole % 1000)};

    QStringList words;
    for (int i = 0; i < 4; ++i) {
        // A zero group is left out together with its name. Only the thousands are feminine, giving
        // одна тысяча and две тысячи.
        if (groups[i] != 0)
            addGroup(words, groups[i], names[i], i == 2);
    }
    if (whole == 0)
        words << QStringLiteral("ноль");
    // The loop skipped the currency group here, so its name is added now: 2000 gives "Две тысячи
    // рублей", and zero gives "Ноль рублей".
    if (groups[3] == 0)
        addWord(words, currency.many);
    if (currency.nominal < 1)
        words << QString::number(kopecks).rightJustified(2, u'0') << QStringLiteral("коп.");

    QString result = words.join(u' ');
    if (!result.isEmpty())
        result[0] = result[0].toUpper();
    return result;
}

QString p_str_r(const QString &text, int line, int width)
{
    if (width < 15)
        return QStringLiteral("p025: Ширина поля < 15");
    // The added blank closes the last word, so a text of exactly `width` characters is still found
    // to end at a blank and is not cut short.
    const QString source = text + u' ';
    const qsizetype n = source.size();
    qsizetype start = 0;
    QString current;
    for (int i = 1; i <= line; ++i) {
        if (start >= n) {
            current.clear();
            break;
        }
        if (n - start < width) {
            current = source.mid(start);
            start = n;
        } else if (start + width < n && source[start + width] == u' ') {
            // The line fills the width exactly and a blank follows; the extra step of one passes
            // over that blank.
            current = source.mid(start, width);
            start += width + 1;
        } else {
            // The search runs backwards and may go past the start of this line. A result before
            // `start` therefore means the line has no blank to break at.
            const qsizetype blank = source.lastIndexOf(u' ', start + width - 1);
            if (blank < start) {
                // A word longer than the line: nothing of it, nor of what follows, fits.
                current.clear();
                start = n;
                break;
            }
            current = source.mid(start, blank - start);
            start = blank + 1;
        }
    }
    if (line < 1)
        current.clear();
    return current.leftJustified(width, u' ', true);
}

} // namespace remit
