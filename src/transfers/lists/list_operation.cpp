/*
 * Keeps one list operation in two copies: entries appended to a journal file, and the same facts
 * in the in-memory ListJournal that receipt, payment and recovery code read back. Each noting
 * method writes its entry first and updates memory second, and asks for a disk sync only where
 * later work relies on the entry having survived. plan() comes before the other notes of a list,
 * because it creates the slots they index. finish() syncs the tables before it closes the journal;
 * an operation destroyed without it abandons the file, which then stays for the recovery.
 */
#include "transfers/lists/list_operation.h"

#include "core/app/csfw.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/operation_journal.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace remit {

namespace {

// Shared by the whole process and returned by reference, so that setStepHook() can replace it and
// step() can call it. An empty function means no hook.
std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Read only when a new operation is constructed, so changing it leaves operations already begun as
// they are.
bool &journalKept()
{
    static bool kept = true;
    return kept;
}

// Counts the steps of every operation in the process, with or without a hook; setStepHook() puts
// it back to 0, so a new hook sees 1 first.
int &stepCount()
{
    static int count = 0;
    return count;
}

// Tells the journal of every message of a reservation run; each message's first note is on the
// disk before the message goes out.
class JournalWatch final : public ReservationWatch {
public:
    JournalWatch(ListOperation &operation, int list) : m_operation(operation), m_list(list) {}

    // The step precedes the note, so a hook that throws here leaves no trace of the message. In
    // the two methods below the note comes first and outlives a stop at the step.
    void sending(const ReservationMessage &m) override
    {
        m_operation.step();
        m_operation.message(noted(m, NotedMessage::Sending, false));
    }
    void replied(const ReservationMessage &m, bool accepted) override
    {
        m_operation.message(noted(m, NotedMessage::Replied, accepted));
        m_operation.step();
    }
    void recorded(const ReservationMessage &m) override
    {
        m_operation.message(noted(m, NotedMessage::Recorded, true));
        m_operation.step();
    }

private:
    // The time is taken at the noting. For a Sending note it lies just before the message leaves,
    // and the recovery uses it as the earliest time to search the log for.
    NotedMessage noted(const ReservationMessage &m, NotedMessage::Phase phase, bool accepted) const
    {
        NotedMessage n;
        n.list = m_list;
        n.phase = phase;
        n.code = m.code;
        n.orderRow = m.orderRow;
        n.orderNumber = m.orderNumber;
        n.cents = m.cents;
        n.sequence = m.sequence;
        n.reservedBefore = m.reservedBefore;
        n.text = m.text;
        n.at = m_operation.env().now();
        n.accepted = accepted;
        return n;
    }

    // Not owned: the operation must outlive every watch made for it.
    ListOperation &m_operation;
    int m_list;
};

} // namespace

QString journalFolder(const TransferEnv &env)
{
    return env.paths.native(env.basePath()) + QStringLiteral("/journal");
}

// Besides the list tables this names v12, the counters plan() syncs, and v31, the message log;
// what is missing here is not synced before the journal goes.
QStringList listOperationTables()
{
    return {TransferTable::WorkingLists,   TransferTable::WorkingTransfers,
            TransferTable::WorkingAmounts, TransferTable::Lists,
            TransferTable::Transfers,      TransferTable::Amounts,
            TransferTable::Batches,        TransferTable::PaymentOrders,
            TransferTable::Journal,        QStringLiteral("v12"),
            QStringLiteral("v31")};
}

void syncTables(const TransferEnv &env, const QStringList &names)
{
    for (const QString &name : names) {
        const QString path = table_paths::existing(env.paths.native(env.basePathOf(name)));
        // A table with no file at that place has nothing to sync and is passed over.
        if (path.isEmpty())
            continue;
        Table::syncFiles(path);
    }
}

// User and moment are fixed once here. They are more than information: undoPayment() finds a
// claimed or appended batch row by exactly this user and this moment.
ListOperation::ListOperation(TransferEnv &env, quint32 kind, double key, bool reserves) : m_env(env)
{
    OperationStamp &s = m_journal.stamp;
    s.kind = kind;
    s.key = key;
    s.userId = env.oapp.User_ID;
    s.userCode = env.oapp.User_Kod;
    s.userName = env.oapp.User_Name;
    s.at = env.now();
    s.today = env.today();
    s.reserves = reserves;
    s.makesReceipt = env.oapp.ClientMode != 1;
    // Without a journal m_file stays null and write() and finish() skip their disk work, while
    // m_journal is still filled, so its readers work the same.
    if (!journalKept())
        return;
    m_file = JournalFile::begin(journalFolder(env), kind);
    // No sync is asked for: nothing has been changed yet, and the recovery drops a journal that
    // holds only its stamp.
    write(ListEntry::Stamp, encodeStamp(s), false);
}

// Writes no new stamp: the user and moment of the interrupted run stay in force for what the
// recovery completes.
ListOperation::ListOperation(TransferEnv &env, std::unique_ptr<JournalFile> file, ListJournal journal)
    : m_env(env), m_file(std::move(file)), m_journal(std::move(journal))
{}

ListOperation::~ListOperation()
{
    abandon();
}

void ListOperation::write(quint16 type, const QByteArray &payload, bool sync)
{
    if (m_file)
        m_file->append(type, payload, sync);
}

int ListOperation::plan(ListPlan plan)
{
    // The index is the position in lists. The vectors below grow together with it, so the first
    // plan gets 0, the second 1, and one index addresses all of them.
    plan.index = int(m_journal.lists.size());
    // The numbers the plan names must never be given again, whatever the disk keeps after a power
    // cut: the counters go to the disk before the plan does, and the plan before any row changes.
    if (m_file)
        syncTables(m_env, {QStringLiteral("v12")});
    write(ListEntry::Plan, encodePlan(plan), true);
    m_journal.lists.push_back(std::move(plan));
    m_journal.listRows.emplace_back();
    m_journal.phases.emplace_back();
    m_journal.done.push_back(false);
    m_journal.moved.push_back(false);
    return m_journal.lists.back().index;
}

void ListOperation::listRow(int list, double key)
{
    write(ListEntry::ListRow, encodeListRow(list, key), false);
    m_journal.listRows[size_t(list)] = key;
}

// Phases pile up in the order they are noted; the recovery looks for MessagesDone among them.
void ListOperation::phase(int list, ListPhase phase)
{
    write(ListEntry::Phase, encodePhase(list, phase), false);
    m_journal.phases[size_t(list)].push_back(phase);
}

// Only a Sending note is forced to the disk. Were it lost, a message could be out that nobody
// knows of; a lost reply note merely makes the recovery look the reply up in the log.
void ListOperation::message(const NotedMessage &message)
{
    write(ListEntry::Message, encodeMessage(message), message.phase == NotedMessage::Sending);
    m_journal.messages.push_back(message);
}

// Closes the plan: planOpenElsewhere() stops counting it and the recovery no longer redoes it. If
// this unsynced note is lost, the list is simply taken up again.
void ListOperation::done(int list, bool moved)
{
    write(ListEntry::Done, encodeDone(list, moved), false);
    m_journal.done[size_t(list)] = true;
    m_journal.moved[size_t(list)] = moved;
}

// Synced before the receipt row is inserted, so that the recovery can tell whether it was. With
// rowsBefore 120, it searches only rows 121 and up.
void ListOperation::receiptNumbered(double number, const QDateTime &at, qint64 rowsBefore)
{
    write(ListEntry::ReceiptNumbered, encodeReceiptNumbered(number, at, rowsBefore), true);
    m_journal.receiptNumber = number;
    m_journal.receiptAt = at;
    m_journal.receiptRowsBefore = rowsBefore;
}

// Once this is set, operationReceipt() returns at once, which keeps the receipt from being stored
// twice.
void ListOperation::receiptStored(double key)
{
    write(ListEntry::ReceiptStored, encodeReceiptStored(key), false);
    m_journal.receiptKey = key;
}

void ListOperation::paymentStep(const PaymentStep &step)
{
    write(ListEntry::Payment, encodePayment(step), true);
    m_journal.payment.push_back(step);
}

void ListOperation::finish()
{
    if (m_finished)
        return;
    if (m_file) {
        // The order matters: with the journal gone first, a power cut could lose table changes
        // with nothing left to redo them from. If the sync throws, m_finished stays false and the
        // journal stays.
        syncTables(m_env, listOperationTables());
        m_file->finish();
    }
    m_finished = true;
}

void ListOperation::abandon()
{
    if (m_file)
        m_file->abandon();
}

namespace {

// The lists a move takes from: working lists (confirmation, deletion) or confirmed ones.
int sourceTable(ListMove move)
{
    switch (move) {
    case ListMove::Confirm:
    case ListMove::Delete: return 1;
    case ListMove::Annul: return 2;
    // Zero stands for no conflict. The other two values keep equal keys apart: working list 57 and
    // confirmed list 57 are different lists.
    case ListMove::Copy: return 0;
    }
    return 0;
}

} // namespace

bool ListOperation::planOpenElsewhere(ListMove move, double source) const
{
    const int table = sourceTable(move);
    if (!table)
        return false;
    // The operation's own journal is left out, or its own open plans would block it.
    const QString own = m_file ? m_file->path() : QString();
    for (const JournalContents &contents : readJournals(journalFolder(m_env), own)) {
        // One that cannot be read is refused by every recovery and reported there; it plans nothing.
        const std::optional<ListJournal> other = decodeListJournal(contents);
        if (!other)
            continue;
        for (size_t i = 0; i < other->lists.size(); ++i) {
            const ListPlan &plan = other->lists[i];
            // An open deletion of working list 57 blocks a confirmation of 57, but not an
            // annulment of confirmed list 57.
            if (!other->done[i] && plan.source == source && sourceTable(plan.move) == table)
                return true;
        }
    }
    return false;
}

// Expects the row locked on entry. It returns true with the lock still held, and throws only after
// letting it go.
bool ListOperation::waitForOtherPlans(ListMove move, double source, double listNumber,
                                      const std::function<bool()> &lock, const std::function<void()> &unlock) const
{
    QElapsedTimer waited;
    waited.start();
    const int patience = m_env.session.settings().lockRetryMs;
    // Pauses run 10, 20, 40, 80, 160 and then 200 ms each.
    for (int pause = 10;; pause = std::min(pause * 2, 200)) {
        if (!planOpenElsewhere(move, source))
            return true;
        // Let go before the time check, so that the other operation can reach the row and the
        // exception leaves no lock behind. With a retry time of 0 the first open plan found throws
        // at once.
        unlock();
        if (waited.elapsed() >= patience)
            throw XbaseError(XbaseError::RecordInUseByAnother,
                             QStringLiteral("Список %1 не обработан: прерванная операция с ним еще не завершена. "
                                            "Повторите после ее восстановления.")
                                 .arg(wholeNumber(listNumber)));
        QThread::msleep(pause);
        // While the row was free the list may have been moved, so the lock decides anew, and the
        // plans are then read again under it.
        if (!lock())
            return false;
    }
}

std::unique_ptr<ReservationWatch> ListOperation::watch(int list)
{
    return std::make_unique<JournalWatch>(*this, list);
}

void ListOperation::step()
{
    const int n = ++stepCount();
    if (stepHook())
        stepHook()(n);
}

void ListOperation::setJournalKept(bool kept)
{
    journalKept() = kept;
}

void ListOperation::setStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
    stepCount() = 0;
}

} // namespace remit
