#pragma once

#include "core/lookups/lookup_table.h"

#include <QDate>

namespace remit {

// find_curs: the rate of one unit of the currency on the day, v05__05 / v05__04 of its live rate
// row of exactly that date; no earlier rate is taken. A negative `currency` is minus the currency's
// numeric code. -1 when there is no such rate; a rate row quoted for no units (a damaged row) is
// no rate either, rather than a division by zero.
double find_curs(const TableAccess &access, double currency, const QDate &day);

} // namespace remit
