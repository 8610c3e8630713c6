#pragma once

#include "platform/xbase/schema.h"

#include <functional>
#include <optional>
#include <vector>

namespace remit {

class LookupRows;
struct TransferEnv;

// The working lists window's cursors, made headless: the fee calculation, the recount and the
// import check run in the window's data session and read these.

// Creates ListPerSum (empty) and the lookup cursors as the window builds them when it opens:
// ListBank, ListVal, ListUNN, ListSch, the coded lists, ListInd.
void openWorkingCursors(TransferEnv &env);
// The lookup cursors alone, rebuilt in that order (the window's reload).
void reloadLookupCursors(TransferEnv &env);

// A list row (v20_ layout, `schema`) as ListSpis shows it (`shown`, the layout of ListSpis): the
// row's own fields, the transfer account's number, currency code and the owner's УНП from ListSch,
// the fee currency's code from ListVal, the name of its state from ListSostSp, no mark and the five
// totals 0. What the cursors lack is blank.
Record listRowAsShown(LookupRows &lookups, const Record &row, const Schema &schema, const Schema &shown);
// The same, or nothing when the transfer-sum account is no live account of ListSch or the fee
// currency or the state's name is missing: such a list is not shown.
std::optional<Record> shownListRow(LookupRows &lookups, const Record &row, const Schema &schema, const Schema &shown);

// The five totals of list rows `rows` (ListSpis rows in the layout `shown`, their keys in v20__01):
// over the rows of `transfersTable` (v21_ or v21) of these lists whose state `counts`, and their
// live amount rows of class 0 in `amountsTable` (v25_ or v25): the number of transfers having such
// rows and the sums by amount code. A list without such rows gets 0 in all five. One walk of the
// transfers and one of the amount rows (through the tag when the lists hold few transfers for the
// size of the table).
void addListTotals(TransferEnv &env, std::vector<Record> &rows, const Schema &shown, const QString &transfersTable,
                   const QString &amountsTable, const std::function<bool(double)> &counts);

// GetListSpis: fills ListSpis (made when missing) with the logged-in user's working lists in state
// 0, in v20_ record order, as shownListRow() shows them, with the totals of their transfers in
// state 0 or 1 (live amount rows of class 0; a transfer counts when it has such rows). The totals
// of all lists are added in one walk of the transfers and one of the amount rows (through the
// tags when the lists hold few transfers for the size of the table). The pointer goes to the
// first row. Returns the number the next new working list gets (MaxNumSpis).
double GetListSpis(TransferEnv &env);

// Orders ListSpis as the window's grid shows it: by list number, descending.
void sortListsByNumber(TransferEnv &env);

} // namespace remit
