#pragma once

#include <QString>

namespace remit {

struct TransferEnv;

// count_tarif: the charges of the transfer in the context (fee by tariff, extra services, VAT)
// for the list's sender organisation and transfer currency. Empties the session's cursor
// ListPerSum and leaves in it one amount row per fee kind whose condition held (code v13__02,
// the total after and before the final rounding, the highest percent of the grid rows that made
// it), and assigns each kind's result to the variable its v13__06 names (pr06, pr07, pr08).
// Returns the running total of the last fee kind looked at.
//
// Stored texts that fail count as false or 0 without a word; another failure while one kind is
// worked abandons the rest of that kind only. A session without ListPerSum is an error for the
// caller (XbaseError), never a transfer charged nothing.
double count_tarif(TransferEnv &env, double organisation, double currency);

// prov_dog: the grid holds a live contract row of the organisation.
bool prov_dog(TransferEnv &env, double organisation);

// find_iso: the currency's numeric code in three positions, from the cursor ListVal; empty when the
// key is not there or its code is no number.
QString find_iso(TransferEnv &env, double currency);

} // namespace remit
