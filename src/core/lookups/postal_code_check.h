#pragma once

#include "core/lookups/lookup_table.h"

#include <QString>

namespace remit {

// The postal code of an address read from an organisation's text list, checked against the postal
// codes `v01` and, for the home country, the street directory `v32` when the caller has it open.
// Returns the id of the postal-code row to use (`v01__01`), which may differ from the one given,
// or 0 when the code must be corrected by hand.
qint64 check_np(const TableAccess &access, int countryCode, const QString &locality, const QString &region,
                const QString &street, qint64 postalCodeId);

} // namespace remit
