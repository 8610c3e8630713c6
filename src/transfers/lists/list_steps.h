#pragma once

// The operations of save_v20, one file each; not for other code.

#include "transfers/lists/list_life_cycle.h"

namespace remit {

LifeCycleResult confirmLists(TransferEnv &env, ListServices &services, double batch);
LifeCycleResult annulLists(TransferEnv &env, ListServices &services, double batch);
void deleteList(TransferEnv &env, double key);

} // namespace remit
