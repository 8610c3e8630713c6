#pragma once

namespace remit {

struct TransferEnv;

// The working lists window's cursors, made headless: the fee calculation, the recount and the
// import check run in the window's data session and read these.

// Creates ListPerSum (empty) and the lookup cursors as the window builds them when it opens:
// ListBank, ListVal, ListUNN, ListSch, the coded lists, ListInd.
void openWorkingCursors(TransferEnv &env);

// GetListSpis: fills ListSpis (made when missing) with the logged-in user's working lists in state
// 0, in v20_ record order, with their account and currency codes, the name of their state, no mark,
// and the totals of their transfers in state 0 or 1 (live amount rows of class 0). A list whose
// transfer-sum account is no live account of ListSch, or whose fee currency or state name is
// missing, is not shown. The pointer goes to the first row. Returns the number the next new
// working list gets (MaxNumSpis).
double GetListSpis(TransferEnv &env);

// Orders ListSpis as the window's grid shows it: by list number, descending.
void sortListsByNumber(TransferEnv &env);

} // namespace remit
