#pragma once

// The operations of save_v20 and copy_v20, one file each, and the steps the recovery takes again;
// not for other code.

#include "platform/xbase/record_source.h"
#include "transfers/lists/list_journal.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_recovery.h"

#include <functional>

namespace remit {

class ListHold;
class ListOperation;
class ListTables;

LifeCycleResult confirmLists(TransferEnv &env, ListServices &services, double batch, ListOperation *operation);
LifeCycleResult annulLists(TransferEnv &env, ListServices &services, double batch);
void deleteList(TransferEnv &env, double key);

// The rows of list `list` of the operation's journal brought to their end, every step checked
// against the tables first (a step done already is not done twice), under the tables' locks; no
// message goes out. Throws what the tables throw; the journal then stays for a later recovery.
RecoveredList redoConfirmation(ListOperation &operation, int list);
// A confirmation frees the working rows of its moved lists (`lists`, by index) only at its end,
// after one sync of the tables it copied into: where that was not done, it is done now. A list
// whose working row no longer bears the mark was released already (and its row may be reused).
void releaseConfirmedLists(ListOperation &operation, ListTables &tables, const std::vector<int> &lists);
RecoveredList redoAnnulment(ListOperation &operation, int list);
RecoveredList redoDeletion(ListOperation &operation, int list);
RecoveredList redoCopy(ListOperation &operation, int list);

// The receipt of the operation's lists that were moved (`moved`, by index; all of them as a rule),
// numbered and stored as the journal records it, unless the journal says it was stored already.
// Not shown. Nothing in client mode, nor in an annulment without transfers; when no list was moved
// only with `evenEmpty` (a confirmation makes its receipt whatever it moved).
std::optional<Receipt> operationReceipt(ListOperation &operation, ListTables &tables, int mode,
                                        const std::vector<bool> &moved, bool evenEmpty);

// The new working list of an annulment or a copy: `row` appended under the deletion mark (lifted
// when the list is done) and its key named in the journal, one step. Returns the record; its key
// goes to `moved.to`.
qint64 appendWorkingList(RecordSource &working, const Record &row, ListOperation &op, const ListPlan &plan,
                         MovedList &moved);

// The transfers of a list brought back from the confirmed tables into working list `moved.to`:
// each planned transfer not there yet made by `rowOf` from its confirmed row and appended, then
// the amount rows each lacks, one step per row. Taken up by the recovery (`fresh` false), what the
// rows show done is not done again. The working transfers' hold ends here, the amounts' stays.
void copyBackTransfers(ListTables &tables, ListHold &hold, ListOperation &op, const ListPlan &plan, MovedList &moved,
                       bool fresh,
                       const std::function<Record(const Record &confirmed, const PlannedTransfer &)> &rowOf);

} // namespace remit
