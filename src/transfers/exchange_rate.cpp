/*
 * Finds a currency's rate for one day in table v05 and reduces it to a single unit.
 */
#include "transfers/exchange_rate.h"

#include "core/lookups/currency_lookup.h"

namespace remit {

double find_curs(const TableAccess &access, double currency, const QDate &day)
{
    double key = currency;
    if (currency < 0)
        key = v04_id(access, Value(-currency, 0));
    // Covers both a key passed in as 0 and a v04_id result of 0 or less.
    if (key <= 0)
        return -1;
    LookupTable rates(access, QStringLiteral("v05"));
    const int of = rates.field(QStringLiteral("v05__02")), date = rates.field(QStringLiteral("v05__03")),
              units = rates.field(QStringLiteral("v05__04")), rate = rates.field(QStringLiteral("v05__05")),
              state = rates.field(QStringLiteral("v05__99"));
    const qint64 row = rates.find([&](const Record &r) {
        return !r[of].isNull() && r[of].number() == key && r[date].date() == day && r[state].number() == 0;
    });
    if (row == 0)
        return -1;
    const Record r = rates.read(row);
    if (r[units].number() <= 0)
        return -1;
    // A rate of 250 quoted for 100 units gives 2.5.
    return r[rate].number() / r[units].number();
}

} // namespace remit
