/*
 * Tests the control digit of two kinds of number and computes one for a third. check_unn and
 * check_sch rebuild the last digit from a weighted sum of those before it and compare; find_no
 * returns the digit as text, from a number and a month. Each call stands alone.
 */
#include "core/money/check_digits.h"

#include "platform/xbase/xbase_error.h"

#include <QList>

namespace remit {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Values of the letters that may open an УНП: the first letter by its code minus 55, the second by
// its place in its own list.
int firstLetterValue(QChar c)
{
    static const QString letters = QStringLiteral("ABCEHKM");
    return letters.contains(c) ? c.unicode() - 55 : -1;
}

int secondLetterValue(QChar c)
{
    static const QString letters = QStringLiteral("ABCEHKMOPT");
    return int(letters.indexOf(c));
}

// The image of a digit in the control-digit sum of find_no.
int image(int digit)
{
    static const int table[10] = {0, 2, 4, 6, 9, 1, 3, 5, 7, 8};
    return table[digit];
}

} // namespace

bool check_unn(const QString &number)
{
    const QString n = number.trimmed().toUpper();
    // An empty number passes here, whereas check_sch refuses one.
    if (n.isEmpty())
        return true;
    if (n.size() != 9)
        return false;
    for (int i = 2; i < 9; ++i) {
        if (!isDigit(n[i]))
            return false;
    }
    int values[8];
    // The number opens with two digits or two listed letters. A mix falls to the letter branch,
    // where the digit gives -1 and is refused.
    if (isDigit(n[0]) && isDigit(n[1])) {
        values[0] = n[0].digitValue();
        values[1] = n[1].digitValue();
    } else {
        values[0] = firstLetterValue(n[0]);
        values[1] = secondLetterValue(n[1]);
        if (values[0] < 0 || values[1] < 0)
            return false;
    }
    for (int i = 2; i < 8; ++i)
        values[i] = n[i].digitValue();
    static const int weights[8] = {29, 23, 19, 17, 13, 7, 5, 3};
    int k = 0;
    for (int i = 0; i < 8; ++i)
        k += values[i] * weights[i];
    // For 10000000 the sum is 29, and 29 % 11 = 7, so 100000007 passes. A remainder of 10 fits no
    // single digit and is refused.
    const int r = k % 11;
    return r != 10 && r == n[8].digitValue();
}

bool check_sch(const QString &account)
{
    const QString a = account.trimmed();
    if (a.size() != 16)
        return false;
    for (QChar c : a) {
        if (!isDigit(c))
            return false;
    }
    static const int weights[15] = {7, 1, 3, 3, 7, 1, 3, 7, 1, 3, 7, 1, 3, 7, 1};
    int sum = 0;
    for (int i = 0; i < 15; ++i)
        sum += (a[i].digitValue() * weights[i]) % 10;
    // For a 1 followed by fourteen zeros the sum is 7, and 7 * 3 = 21 makes the last digit 1.
    return (sum % 10) * 3 % 10 == a[15].digitValue();
}

QString find_no(const QString &number, int month)
{
    if (month < 1 || month > 12)
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Function argument value, type, or count is invalid."));
    QList<int> digits;
    for (QChar c : number.trimmed()) {
        // Other characters are dropped before positions are counted, so separators do not shift
        // them.
        if (isDigit(c))
            digits << c.digitValue();
    }
    const qsizetype n = digits.size();
    // Positions count from 1; every even one but the last is replaced by its image.
    for (qsizetype pos = 2; pos < n; pos += 2)
        digits[pos - 1] = image(digits[pos - 1]);
    const QString mm = QString::number(month).rightJustified(2, u'0');
    // The month's second digit goes through the image, its first does not. For 123 and month 5 the
    // digits become 1, 4, 3 and the month adds 0 + 1; the sum is 9 and the result "1".
    int sum = mm.at(mm.size() - 2).digitValue() + image(mm.at(mm.size() - 1).digitValue());
    for (int d : digits)
        sum += d;
    const int r = sum % 10;
    return QString::number(r == 0 ? 0 : 10 - r);
}

} // namespace remit
