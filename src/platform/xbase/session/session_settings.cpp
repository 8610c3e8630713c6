/*
 * Compares two texts by prefix, or by views cut of trailing blanks, which matches padding without
 * a copy.
 */
#include "platform/xbase/session/session_settings.h"

namespace remit {

namespace {

QStringView withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return QStringView(text).left(n);
}

} // namespace

bool textEquals(const QString &left, const QString &right, bool exact)
{
    if (exact)
        return textEqualsPadded(left, right);
    // The sides are not interchangeable: "ABC" against "AB" is true, "AB" against "ABC" false.
    return left.startsWith(right);
}

bool textEqualsPadded(const QString &left, const QString &right)
{
    return withoutTrailingBlanks(left) == withoutTrailingBlanks(right);
}

} // namespace remit
