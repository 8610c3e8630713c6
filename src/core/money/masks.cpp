/*
 * Compares trimmed values with trimmed masks one position at a time; the postal and budget checks
 * add their own rules for blanks.
 */
#include "core/money/masks.h"

namespace remit {

bool matchesMask(const QString &value, const QString &mask)
{
    const QString v = value.trimmed();
    const QString m = mask.trimmed();
    if (v.size() != m.size())
        return false;
    // The equal lengths keep m[i] in range. With the mask "A-##", "A-12" passes and "a-12" fails
    // at its first character.
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        switch (m[i].unicode()) {
        case u'#':
            if (c < u'0' || c > u'9')
                return false;
            break;
        case u'$':
            if (c < u'A' || c > u'Z')
                return false;
            break;
        default:
            if (c != m[i])
                return false;
        }
    }
    // Two blank sides also end here as a match, so callers must settle blanks themselves.
    return true;
}

bool postalCodeFitsMask(const QString &code, const QString &mask)
{
    return mask.trimmed().isEmpty() || matchesMask(code, mask);
}

bool matchesBudgetMask(const QString &account, const QStringList &masks)
{
    if (account.trimmed().isEmpty())
        return false;
    for (const QString &mask : masks) {
        if (!mask.trimmed().isEmpty() && matchesMask(account, mask))
            return true;
    }
    return false;
}

} // namespace remit
