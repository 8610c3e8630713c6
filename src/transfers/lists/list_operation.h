#pragma once

#include "exchange/central/fim_write402.h"
#include "transfers/lists/list_journal.h"

#include <functional>
#include <memory>

namespace remit {

class JournalFile;
struct TransferEnv;

// One journaled operation on the lists (docs/formats/operation-journal.md): confirmation,
// annulment, deletion or copy, or a batch payment that writes its batch row and orders and then
// confirms. It begins its journal when it is made; each list's plan is on the disk before the
// list's first row changes; it notes how far each list got; finish() puts the tables on the disk
// and removes the journal. An operation dropped without finish() leaves its journal for the
// recovery (list_recovery.h), which finishes or undoes it.
//
// The batch payment uses it so: make one of kind Payment with the batch key, record each of its
// own writes with paymentStep() before making it (the batch row as it was, each order freed as it
// was, each order written), pass it to save_v20(1), then finish() it. A payment of which no list
// was confirmed is undone by the recovery from those records: its batch row and orders are put
// back as they were.
class ListOperation {
public:
    // A new operation of `kind` (ListOperationKind) on `key` (the batch, or the list), stamped with
    // the user, the clock and whether reservation messages go out with it.
    ListOperation(TransferEnv &env, quint32 kind, double key, bool reserves);
    // An operation taken up from its journal, claimed for recovery.
    ListOperation(TransferEnv &env, std::unique_ptr<JournalFile> file, ListJournal journal);
    ~ListOperation();
    ListOperation(const ListOperation &) = delete;
    ListOperation &operator=(const ListOperation &) = delete;

    const OperationStamp &stamp() const { return m_journal.stamp; }
    const ListJournal &journal() const { return m_journal; }
    TransferEnv &env() const { return m_env; }

    // The plan of the next list, on the disk (after the counters it took) when this returns: its index.
    int plan(ListPlan plan);
    void listRow(int list, double key);
    void phase(int list, ListPhase phase);
    void message(const NotedMessage &message);
    // The list's move ended: moved, or undone (nothing of it written).
    void done(int list, bool moved = true);
    void receiptNumbered(double number, const QDateTime &at, qint64 rowsBefore);
    void receiptStored(double key);
    // A write of the batch payment's own, recorded (on the disk) before it is made.
    void paymentStep(const PaymentStep &step);

    // The operation is done: the tables it wrote go to the disk, then its journal goes.
    void finish();
    // The operation stops unfinished; its journal stays for the recovery.
    void abandon();
    bool finished() const { return m_finished; }

    // Whether another operation's journal holds a plan for the list that a `move` would move (the
    // working list `source` of a confirmation or a deletion, the confirmed one of an annulment)
    // and has not closed it: its writer died before it marked the list, or a recovery is taking it
    // up. Asked under the list's row lock before planning, which is what keeps two workstations
    // from moving one list: the other plan is the only one that may move it. Copies move nothing
    // of their source and never conflict.
    bool planOpenElsewhere(ListMove move, double source) const;
    // Waits, up to the lock retry time, while planOpenElsewhere holds, the list's row let go
    // (`unlock`) meanwhile; `lock` takes the row again and says whether the list is still to be
    // moved. Returns false when it is not; throws when the other plan is still open at the end.
    bool waitForOtherPlans(ListMove move, double source, double listNumber,
                           const std::function<bool()> &lock, const std::function<void()> &unlock) const;

    // What a reservation run of list `list` tells the journal.
    std::unique_ptr<ReservationWatch> watch(int list);

    // A point where the operation changes a row or sends a message. A test can make the process
    // fail there (throw, or end as a killed one would): the hook receives the running count of
    // steps of every operation of the process and may do either.
    void step();
    static void setStepHook(std::function<void(int step)> hook);

    // For the benchmark that shows what the journal costs, and nothing else: with `false`, the
    // operations begun afterwards keep no journal and put nothing on the disk early, and make the
    // same moves otherwise, so that a crash leaves them half done.
    static void setJournalKept(bool kept);
    bool keepsJournal() const { return bool(m_file); }

private:
    void write(quint16 type, const QByteArray &payload, bool sync);

    TransferEnv &m_env;
    std::unique_ptr<JournalFile> m_file;
    ListJournal m_journal;
    bool m_finished = false;
};

// The folder of the journals of a base directory: BASE\journal.
QString journalFolder(const TransferEnv &env);

// The table files an operation on the lists may write, for the sync that precedes the removal of
// its journal.
QStringList listOperationTables();
// Puts the named base tables (and their memo files) on the disk.
void syncTables(const TransferEnv &env, const QStringList &names);

} // namespace remit
