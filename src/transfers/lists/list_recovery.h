#pragma once

#include "transfers/lists/list_journal.h"
#include "transfers/receipt/kvit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace remit {

class CSFW;
class Clock;
class FunctionRegistry;
class ListOperation;
class Prompter;
class Vars;
struct TransferEnv;

// What became of a list whose move the recovery took up: finished, or undone (nothing of it had
// been written, so it stays as it was).
struct RecoveredList {
    ListMove move = ListMove::Confirm;
    double source = 0; // the list it moved
    double number = 0; // the number the new list got
    double key = 0;    // the new list's key (0 when undone or deleted)
    bool finished = false;
};

// A reservation (402) or cancellation (403) that went out when the stop came, its reply recorded
// neither in the journal nor in v31: the operator checks it against the central server's log.
struct UnrecordedReply {
    QString code;
    double list = 0; // the list's number, as the operator knows it
    double listKey = 0;
    QString order;    // the payment order's number
    qint64 cents = 0; // the amount asked to be reserved; 0 for a cancellation
    int sequence = 0;
};

// What a recovery did.
struct RecoveryReport {
    std::vector<RecoveredList> lists; // finished or undone, in the journals' order
    std::vector<UnrecordedReply> replies;
    std::vector<double> cutShort;       // lists whose messages did not all go out
    std::vector<double> paymentsUndone; // batches of payments undone, none of their lists confirmed
    std::vector<Receipt> receipts;      // stored by the recovery, not shown
    QStringList repairedIndexes;
    int pending = 0; // journals left: their writers live, another workstation is at them, or they failed
    QStringList failures;

    bool isEmpty() const
    {
        return lists.empty() && replies.empty() && cutShort.empty() && paymentsUndone.empty() && receipts.empty()
            && repairedIndexes.isEmpty() && failures.isEmpty();
    }
    void merge(RecoveryReport other);
};

// What other workstations (or this one, before it was killed) left unfinished, taken up at once:
// the indexes of the base folder a writer left half updated, then every journal of an operation
// on the lists whose writer is gone, each claimed by this workstation alone, its lists finished or
// undone under the tables' locks. Run at login, before a command that writes and when an operation
// on the lists begins. Nothing is shown; tellOperator() does that. A journal that cannot be taken
// up (a table held past the lock time, a journal this program cannot read) stays for a later run
// and is counted as pending.
RecoveryReport recoverPending(TransferEnv &env, int lockTimeoutMs = 10000);

// One operation's journal taken up: its lists finished or undone, the messages that were out
// looked up in v31, its receipt stored, a payment without any confirmed list undone; then the
// journal goes. Throws what the tables throw; the journal then stays.
RecoveryReport recoverOperation(ListOperation &operation);

// The same in the operation that has just failed, at once: never throws (a second failure leaves
// the journal for a later recovery, and is counted as pending), and tells the operator.
RecoveryReport recoverAtOnce(ListOperation &operation);

// The report as the operator reads it, a line each.
QStringList reportLines(const RecoveryReport &report);
// One box with those lines; nothing when the report is empty.
void tellOperator(TransferEnv &env, const RecoveryReport &report);

// recoverPending as a login or a command of the tool runs it: in a data session of its own with
// the working window's cursors (the receipt names categories and directions from them), over the
// base directory the settings name; the operator told through `prompter` when `tell`.
RecoveryReport recoverPendingWith(CSFW &oapp, Vars &vars, const FunctionRegistry *functions, Prompter &prompter,
                                  const Clock &clock, bool tell);

// Plugs that recovery into the login step of the application object, after the index check.
void installLoginRecovery(CSFW &oapp, Vars &vars, const FunctionRegistry *functions);

} // namespace remit
