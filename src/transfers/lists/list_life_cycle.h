#pragma once

#include "exchange/central/fim_link.h"
#include "transfers/receipt/kvit.h"

#include <QString>

#include <optional>
#include <vector>

namespace remit {

class ListOperation;
class ReportOutput;
struct TransferEnv;

// What the list operations reach besides the window's environment: where the receipt is shown, and
// the link to the central server that reservations and their cancellations go through.
struct ListServices {
    ReportOutput &reports;
    FimLink fim;
};

// A transfer or list as an operation moved it: its key before, its new key and its new number.
struct MovedTransfer {
    double from = 0, to = 0, number = 0;
};
struct MovedList {
    double from = 0, to = 0, number = 0;
    std::vector<MovedTransfer> transfers;
};

struct LifeCycleResult {
    std::vector<MovedList> lists; // in the order they were processed
    std::optional<Receipt> receipt;
};

namespace LifeCycle {
constexpr int Confirm = 1;
constexpr int Annul = -1;
constexpr int Delete = -2;
} // namespace LifeCycle

// save_v20 over the window's list cursor ListSpis (and, annulling, ListPer), with the state-name
// cursors ListSostSp and ListSostPer loaded:
// - Confirm (batch key): every list marked with Flag_Sel 1, in state 0 and with a transfer total
//   above 0 is numbered from newspis and moved into v20 with its transfers in state 0 or 1 (numbered
//   from newperev) and their amount rows summed into v25; the working rows are freed. 402 reserves
//   each list's amounts while the central server is reached and payment checking is on. The
//   working row is locked and looked at again before it moves: a list that another workstation has
//   moved meanwhile (or that has vanished) is passed over. Then the receipt; every list not in
//   state 0 leaves ListSpis.
// - Annul (batch key): every list of the batch shown confirmed, still confirmed in that batch and,
//   at a post office, not yet sent, comes back as a new working list with its transfers (403
//   cancels its reservations first); the confirmed rows become annulled, and so do the window's
//   rows. Each list is held under its row lock from its check to its new state. Then, when a
//   transfer was annulled, the annulment receipt.
// - Delete (working list key): the list leaves ListSpis and becomes a free row; its transfers and
//   amount rows are freed.
// Each list moves whole or not at all, even across a crash: the operation keeps a journal
// (list_operation.h) and a failure midway finishes or undoes the list at once where it can, stores
// the receipt of what was moved and tells the operator, before the error goes on (XbaseError: a
// lock not had within the retry time, a table that cannot be written); what it could not finish
// is finished by the next recovery (list_recovery.h). Before it begins, an operation finishes what
// other workstations left unfinished.
LifeCycleResult save_v20(TransferEnv &env, ListServices &services, int mode, double key);
// The confirmation as a part of a batch payment's operation, which began before the batch row and
// its orders were written and which the payment finishes (list_operation.h).
LifeCycleResult save_v20(TransferEnv &env, ListServices &services, int mode, double key, ListOperation &operation);

// copy_v20: a new working list (the next number after the live working lists, today, the user)
// with every transfer of the confirmed list `key`, numbered 1 ... n, incomplete, entered now, with
// their live amount rows. The new list, or nothing when the confirmed list does not exist. The copy
// is whole or not at all, as save_v20's operations are.
std::optional<MovedList> copy_v20(TransferEnv &env, double key);

// check_s20: whether the window can pay: it shows a list, and a marked list has a transfer total
// above 0. The window's current row stays.
bool check_s20(TransferEnv &env);

} // namespace remit
