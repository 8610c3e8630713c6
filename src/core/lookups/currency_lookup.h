#pragma once

#include "core/lookups/lookup_table.h"
#include "core/money/amount_words.h"
#include "platform/xbase/value.h"

#include <optional>

namespace remit {

// Currencies of `v04` found by their numeric code (`v04__02`) when given a number, or by their
// letter code (`v04__03`) when given a text; the comparison is exact.

// The currency's nominal `v04__14`, or 0.01 when it is not found.
double v04_n(const TableAccess &access, const Value &currency);
// The currency's id `v04__01`, or 0 when it is not found.
double v04_id(const TableAccess &access, const Value &currency);
// The unit's word forms and the nominal for amounts in words; no currency when it is not found.
CurrencyWords currencyWords(const TableAccess &access, const Value &currency);

} // namespace remit
