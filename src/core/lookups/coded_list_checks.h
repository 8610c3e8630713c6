#pragma once

#include "core/lookups/lookup_table.h"

#include <QString>

namespace remit {

// Checks against the coded lists of `v11`: budget payment codes (list 61), postal-code masks
// (list 60, by country), budget-account masks (list 62) and transfer categories (list 52).

// The trimmed code is not empty and is the character code of an element of list 61.
bool find_kp(const TableAccess &access, const QString &code);
// The postal code fits the mask of its country; a country without a mask accepts every code.
bool check_maska(const TableAccess &access, int countryCode, const QString &postalCode);
// The account matches one of the masks of list 62, tried in table order.
bool is_budget(const TableAccess &access, const QString &account);
// The code is above 0 and list 52 has an element with it.
bool check_kateg(const TableAccess &access, double code);

} // namespace remit
