#pragma once

#include <QString>

namespace remit {

class LookupRows;
struct TransferEnv;

// inform_pol: the recipient text v21__43 and the account and address text v21__44 of the current
// row of ListPer, from the account lookup ListSch, the recipient row of v24 and the postal codes of
// ListInd:
// - an organisation's account: "<name>, УНП <taxpayer>" and "Р/счет <account>/<currency> МФО <bank>",
//   then a blank and the address; a person: the names joined by blanks, and the address;
// - the address: postal code, region, locality, street type and street (when there is a street),
//   " д." house, " корп." building, " кв." flat, each part there only when not empty.
// False when the recipient row has no postal code, or one ListInd does not hold, or one marked
// deleted; true without a recipient row. v24 is read where the session has it open (a caller that
// loads many transfers keeps it open), else opened for the call.
bool inform_pol(TransferEnv &env, LookupRows &lookups, int mode);
bool inform_pol(TransferEnv &env, int mode);

} // namespace remit
