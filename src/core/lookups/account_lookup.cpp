/*
 * Collects an account's number, bank code and owner by following ids from v08 to v03 and v07, and
 * finds a bank's МФО suffix by its BIC. find_sch and fnd_sch share lookUp, whose flag decides
 * whether the owner's name is wanted. A missing row is no error: the parts not found keep their
 * initial values.
 */
#include "core/lookups/account_lookup.h"

#include "core/money/format_helpers.h"

#include <optional>

namespace remit {

namespace {

// Accounts of the old form, named by their bank's МФО, have at most this many characters.
constexpr int OldAccountLength = 13;

// Null keys are passed over, so an id of 0 does not match a row without one.
std::optional<Record> rowById(LookupTable &table, const QString &keyField, double id)
{
    const int key = table.field(keyField);
    const qint64 row = table.find([&](const Record &r) { return !r[key].isNull() && r[key].number() == id; });
    if (row == 0)
        return std::nullopt;
    return table.read(row);
}

// Takes the last three characters of the trimmed МФО, "123456" giving "456"; a shorter one goes to
// fun02 whole.
QString mfoSuffix(const Value &mfo)
{
    return fun02(Value(mfo.text().trimmed().right(3)), 3);
}

AccountParts lookUp(const TableAccess &access, double accountId, bool withName)
{
    AccountParts parts;
    // Cleared before the first return, so find_sch gives an empty name for an unknown account too.
    if (!withName)
        parts.name.clear();
    LookupTable v08(access, QStringLiteral("v08"));
    const auto account = rowById(v08, QStringLiteral("v08__01"), accountId);
    if (!account)
        return parts;
    parts.account = (*account)[v08.field(QStringLiteral("v08__03"))].text().trimmed();
    const bool oldForm = parts.account.size() <= OldAccountLength;

    {
        LookupTable v03(access, QStringLiteral("v03"));
        if (const auto bank =
                rowById(v03, QStringLiteral("v03__01"), (*account)[v08.field(QStringLiteral("v08__05"))].number())) {
            // An account of up to 13 characters gets the МФО suffix. From 14 on, fnd_sch gets the
            // bank's BIC and find_sch an empty code.
            if (oldForm)
                parts.bankCode = mfoSuffix((*bank)[v03.field(QStringLiteral("v03__02"))]);
            else if (withName)
                parts.bankCode = (*bank)[v03.field(QStringLiteral("v03__05"))].text().trimmed();
            else
                parts.bankCode.clear();
        }
    }

    LookupTable v07(access, QStringLiteral("v07"));
    if (const auto owner =
            rowById(v07, QStringLiteral("v07__01"), (*account)[v08.field(QStringLiteral("v08__02"))].number())) {
        const QString taxpayer = (*owner)[v07.field(QStringLiteral("v07__02"))].text();
        // fnd_sch passes the stored text on with its padding; only find_sch trims it.
        parts.taxpayer = withName ? taxpayer : taxpayer.trimmed();
        if (withName)
            parts.name = (*owner)[v07.field(QStringLiteral("v07__03"))].text();
    }
    return parts;
}

} // namespace

AccountParts find_sch(const TableAccess &access, double accountId)
{
    return lookUp(access, accountId, false);
}

AccountParts fnd_sch(const TableAccess &access, double accountId)
{
    return lookUp(access, accountId, true);
}

QString find_mfo(const TableAccess &access, const QString &bic)
{
    // A blank BIC names no bank, not the first bank whose BIC is blank.
    if (bic.trimmed().isEmpty())
        return QStringLiteral("000");
    LookupTable v03(access, QStringLiteral("v03"));
    const int bicField = v03.field(QStringLiteral("v03__05"));
    const qint64 row = v03.find([&](const Record &r) { return sameText(r[bicField], bic); });
    if (row == 0)
        return QStringLiteral("000");
    return mfoSuffix(v03.read(row)[v03.field(QStringLiteral("v03__02"))]);
}

} // namespace remit
