/*
 * Answers four yes-or-no questions from table v11, each by scanning it for a row of one list
 * number. Every check builds its own CodedList, which opens the table and resolves the columns,
 * and passes a row test to find. A result of 0 means that no row passed, so three checks simply
 * report whether one did. check_maska goes on to test the postal code against the mask in the row
 * found.
 */
#include "core/lookups/coded_list_checks.h"

#include "core/money/masks.h"

namespace remit {

namespace {

enum { ListPaymentCodes = 61, ListPostalMasks = 60, ListBudgetMasks = 62, ListCategories = 52 };

struct CodedList {
    explicit CodedList(const TableAccess &access)
        : table(access, QStringLiteral("v11")), list(table.field(QStringLiteral("v11__01"))),
          code(table.field(QStringLiteral("v11__02"))), value(table.field(QStringLiteral("v11__03"))),
          charCode(table.field(QStringLiteral("v11__04")))
    {}
    bool isElementOf(const Record &r, int number) const { return !r[list].isNull() && r[list].number() == number; }

    // Must stay the first data member: members are initialised in declaration order, and the
    // column indexes below come from table.field.
    LookupTable table;
    int list, code, value, charCode;
};

} // namespace

bool find_kp(const TableAccess &access, const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    CodedList v11(access);
    return v11.table.find([&](const Record &r) {
        return v11.isElementOf(r, ListPaymentCodes) && sameText(r[v11.charCode], code);
    }) != 0;
}

bool check_maska(const TableAccess &access, int countryCode, const QString &postalCode)
{
    CodedList v11(access);
    const qint64 row = v11.table.find([&](const Record &r) {
        return v11.isElementOf(r, ListPostalMasks) && !r[v11.code].isNull() && r[v11.code].number() == countryCode;
    });
    if (row == 0)
        return true;
    return postalCodeFitsMask(postalCode, v11.table.read(row)[v11.charCode].text());
}

bool is_budget(const TableAccess &access, const QString &account)
{
    if (account.trimmed().isEmpty())
        return false;
    CodedList v11(access);
    return v11.table.find([&](const Record &r) {
        if (!v11.isElementOf(r, ListBudgetMasks))
            return false;
        const QString mask = r[v11.value].text();
        return !mask.trimmed().isEmpty() && matchesMask(account, mask);
    }) != 0;
}

bool check_kateg(const TableAccess &access, double code)
{
    // Written as a negation so that NaN fails too, along with 0 and negative codes; none of them
    // opens v11.
    if (!(code > 0))
        return false;
    CodedList v11(access);
    return v11.table.find([&](const Record &r) {
        return v11.isElementOf(r, ListCategories) && !r[v11.code].isNull() && r[v11.code].number() == code;
    }) != 0;
}

} // namespace remit
