#pragma once

namespace remit {

struct TransferEnv;

// The cursor ListPer of the list windows: the transfers of one list with the names of their
// document state and state (ListSostDoc, ListSostPer; a transfer whose state has no name there is
// not shown), their recipient texts (inform_pol) and the totals of their amount rows (inf_v25). The
// cursor is made when the session lacks it, emptied otherwise, and left on its first row.

// GetPer of the working lists window: the transfers of working list `list` in state 0 or 1, by
// transfer number. A transfer whose recipient's postal code is missing, empty or deleted becomes
// incomplete, in ListPer and in v21_ (under its record lock). Returns the number the list's next
// new transfer gets (MaxNumPer).
double GetPer(TransferEnv &env, double list);

// GetPer of the confirmed transfers window: the transfers of confirmed list `list` in states below
// 3, in stored order, with their confirmed amount rows.
void GetPerConfirmed(TransferEnv &env, double list);

} // namespace remit
