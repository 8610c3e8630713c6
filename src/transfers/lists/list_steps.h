#pragma once

// The operations of save_v20 and copy_v20, one file each, and the steps the recovery takes again;
// not for other code.

#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_recovery.h"

namespace remit {

class ListOperation;
class ListTables;

LifeCycleResult confirmLists(TransferEnv &env, ListServices &services, double batch, ListOperation *operation);
LifeCycleResult annulLists(TransferEnv &env, ListServices &services, double batch);
void deleteList(TransferEnv &env, double key);

// The rows of list `list` of the operation's journal brought to their end, every step checked
// against the tables first (a step done already is not done twice), under the tables' locks; no
// message goes out. Throws what the tables throw; the journal then stays for a later recovery.
RecoveredList redoConfirmation(ListOperation &operation, int list);
RecoveredList redoAnnulment(ListOperation &operation, int list);
RecoveredList redoDeletion(ListOperation &operation, int list);
RecoveredList redoCopy(ListOperation &operation, int list);

// The receipt of the operation's lists that were moved (`moved`, by index; all of them as a rule),
// numbered and stored as the journal records it, unless the journal says it was stored already.
// Not shown. Nothing in client mode, nor in an annulment without transfers; when no list was moved
// only with `evenEmpty` (a confirmation makes its receipt whatever it moved).
std::optional<Receipt> operationReceipt(ListOperation &operation, ListTables &tables, int mode,
                                        const std::vector<bool> &moved, bool evenEmpty);

} // namespace remit
