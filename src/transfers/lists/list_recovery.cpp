// The recovery of list operations a crash cut short: from each journal, the lists finished or
// undone, the messages that were out looked up, the receipt stored, a payment undone when none of
// its lists was confirmed.

#include "transfers/lists/list_recovery.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_log.h"
#include "exchange/central/fim_reply.h"
#include "exchange/central/fim_reservations.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/index_repair.h"
#include "platform/xbase/table/operation_journal.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_payment.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

#include <algorithm>

namespace remit {

namespace {

// What the log says in place of a reply nobody recorded.
const QString kNoReply = QStringLiteral("НЕТ ОТВЕТА: работа прервана до записи ответа. Сверить с журналом ФИМ");

QString moneyText(qint64 cents)
{
    return centsText(cents);
}

// The reply v31 logged for a message sent at `at` (or later), when it logged one.
std::optional<QString> loggedReply(TransferEnv &env, const QString &text, const QDateTime &at)
{
    LookupTable log(env.access(), QStringLiteral("v31"));
    RecordSource &v31 = log.source();
    const int when = log.field(QStringLiteral("v31__01")), sent = log.field(QStringLiteral("v31__02")),
              reply = log.field(QStringLiteral("v31__03"));
    // Log texts are compared by their first 254 characters, the most a character field holds, and
    // trimmed on both sides because such fields are padded with spaces. A message of 300
    // characters thus still matches its shortened log row.
    const QString wanted = text.left(254).trimmed();
    // Allows two seconds of difference between the note and the log: for a message noted at
    // 10:00:05, rows from 10:00:03 on are considered. A note without a valid time sets no bound.
    const QDateTime from = at.isValid() ? at.addSecs(-2) : QDateTime();
    const auto matches = [&](qint64 r) { return v31.value(r, sent).text().trimmed() == wanted; };
    // With an ascending index on the time, the newest rows come first when walked from the end,
    // and the walk can stop early instead of reading the whole log.
    if (Order *order = v31.tag(QStringLiteral("v31__01")); order && !order->descending()) {
        for (OrderPosition p = order->last(); !p.atEnd(); p = order->prev(p)) {
            const QDateTime logged = v31.value(p.recno, when).dateTime();
            // Sound only because of the index order: every row further back is at least as old. A
            // row without a valid time does not end the search.
            if (from.isValid() && logged.isValid() && logged < from)
                break;
            if (matches(p.recno))
                return v31.value(p.recno, reply).text().trimmed();
        }
        return std::nullopt;
    }
    // Without a usable index the rows are read from the end of the table, so the latest stored
    // match answers.
    for (qint64 r = v31.recordCount(); r >= 1; --r) {
        if (matches(r))
            return v31.value(r, reply).text().trimmed();
    }
    return std::nullopt;
}

// An accepted reservation written to its order and its list, each only where it is not yet.
void completeReservation(TransferEnv &env, const NotedMessage &m, double listKey)
{
    LookupTable orders(env.access(), TransferTable::PaymentOrders);
    RecordSource &v23 = orders.source();
    const int reserved = orders.field(V23::Reserved);
    if (m.orderRow >= 1 && m.orderRow <= v23.recordCount()) {
        lockOrStop(v23, m.orderRow);
        // The amount tells whether the reservation was already added. With 10000 cents before and
        // 2500 reserved, a field at 10000 becomes 12500; one already at 12500 is left alone, so a
        // second run adds nothing.
        if (toCents(v23.value(m.orderRow, reserved)) == m.reservedBefore)
            v23.setValue(m.orderRow, reserved, centsAsCurrency(m.reservedBefore + m.cents));
        v23.unlock();
    }
    LookupTable lists(env.access(), TransferTable::Lists);
    RecordSource &v20 = lists.source();
    // The list is looked up even among deleted rows, so its count is kept up there as well.
    if (const qint64 row = rowOfKeyEvenDeleted(v20, V20::Key, listKey)) {
        const int count = lists.field(V20::Reservations);
        lockOrStop(v20, row);
        const Value held = v20.value(row, count);
        // The count only ever rises: at 2, sequence 3 sets it to 3; at 3 or more it stays. Null
        // counts as 0.
        if ((held.isNull() ? 0.0 : held.number()) < m.sequence)
            v20.setValue(row, count, Value(m.sequence));
        v20.unlock();
    }
}

// Takes one journal to its end in a fixed order. The lists come first, because the messages, the
// receipt and the undoing of a payment all depend on which lists moved. Any exception leaves
// before finish(), so the journal remains and a later run continues from the notes made so far.
// One object serves one run, since run() moves the report out.
class OperationRecovery {
public:
    explicit OperationRecovery(ListOperation &operation) : m_op(operation), m_env(operation.env()) {}

    RecoveryReport run()
    {
        const ListJournal &j = m_op.journal();
        const size_t count = j.lists.size();
        std::vector<bool> moved(count, false);
        m_keys.assign(count, 0);
        for (size_t i = 0; i < count; ++i) {
            // The key noted before the stop is the starting value; a redo that returns a key of
            // its own replaces it below.
            if (j.listRows[i])
                m_keys[i] = *j.listRows[i];
            // A list closed before the stop is not touched again and does not appear in the
            // report, but its result still counts for the receipt and the payment.
            if (j.done[i]) {
                moved[i] = j.moved[i];
                continue;
            }
            const RecoveredList outcome = redo(int(i));
            // Noted right after each list, so that another stop during this recovery does not send
            // finished lists through redo() again.
            m_op.done(int(i), outcome.finished);
            moved[i] = outcome.finished;
            if (outcome.key)
                m_keys[i] = outcome.key;
            m_report.lists.push_back(outcome);
        }
        {
            // Takes in every confirmed list, those closed before the stop as well as those
            // finished just now.
            std::vector<int> confirmed;
            for (size_t i = 0; i < count; ++i) {
                if (moved[i] && j.lists[i].move == ListMove::Confirm)
                    confirmed.push_back(int(i));
            }
            ListTables tables(m_env);
            releaseConfirmedLists(m_op, tables, confirmed);
        }
        // Has to follow the redo: a reservation is completed on the confirmed list's row, whose
        // key may have become known only there.
        resolveMessages(moved);
        // Deletions and copies make no receipt. The last argument of operationReceipt() is false,
        // so there is none either when no list was confirmed or annulled.
        if (j.stamp.kind == ListOperationKind::Confirm || j.stamp.kind == ListOperationKind::Payment
            || j.stamp.kind == ListOperationKind::Annul) {
            ListTables tables(m_env);
            const int mode = j.stamp.kind == ListOperationKind::Annul ? 1 : 0;
            if (std::optional<Receipt> r = operationReceipt(m_op, tables, mode, moved, false))
                m_report.receipts.push_back(std::move(*r));
        }
        // none_of is also true for an empty vector, so a payment stopped before its first plan is
        // undone too. undoPayment() stands last in the condition because it changes rows and must
        // run only when the rest holds; its result decides whether the batch is reported.
        if (j.stamp.kind == ListOperationKind::Payment
            && std::none_of(moved.begin(), moved.end(), [](bool b) { return b; }) && undoPayment(m_op))
            m_report.paymentsUndone.push_back(j.stamp.key);
        // Reached only when everything above succeeded; from here on nothing is left to recover
        // from.
        m_op.finish();
        return std::move(m_report);
    }

private:
    RecoveredList redo(int list)
    {
        switch (m_op.journal().lists[size_t(list)].move) {
        case ListMove::Confirm: return redoConfirmation(m_op, list);
        case ListMove::Annul: return redoAnnulment(m_op, list);
        case ListMove::Delete: return redoDeletion(m_op, list);
        case ListMove::Copy: return redoCopy(m_op, list);
        }
        return {};
    }

    // The number the operator knows the list by in a message's line: the confirmed one.
    double listNumber(int list) const
    {
        const ListPlan &plan = m_op.journal().lists[size_t(list)];
        // A confirmation gives the list its confirmed number in the plan, while an annulled list
        // already had one as the source.
        return plan.move == ListMove::Confirm ? plan.number : plan.sourceNumber;
    }
    double confirmedKey(int list) const
    {
        const ListPlan &plan = m_op.journal().lists[size_t(list)];
        // For a confirmation the key comes from the journal or from the redo and is 0 while
        // unknown; an annulment starts from the confirmed list, so its source is the key.
        return plan.move == ListMove::Confirm ? m_keys[size_t(list)] : plan.source;
    }

    // The message that was out when the stop came (sent, its reply not noted) is looked up in the
    // log: logged, it counts as replied; not logged, it is listed for the operator and the log
    // says so. An accepted reservation not yet written to its order and list is written. Nothing
    // is sent again. A list whose messages did not all go out is named.
    void resolveMessages(const std::vector<bool> &moved)
    {
        const ListJournal &j = m_op.journal();
        // Replays the notes with one message open at a time. The flags below describe that message
        // and are reset whenever a new one opens.
        std::optional<NotedMessage> open;
        bool replied = false, accepted = false, recorded = false;
        // Settles the open message once all its notes have been read, that is, when the next
        // Sending note or the end of the journal is reached. With nothing open it does nothing.
        const auto close = [&] {
            if (!open)
                return;
            // A missing reply note does not prove that no reply came, as reply notes are not
            // forced to the disk. The log is therefore asked before the operator is.
            if (!replied) {
                if (const std::optional<QString> logged = loggedReply(m_env, open->text, open->at)) {
                    replied = true;
                    accepted = FimReply::split(*logged).ok();
                } else {
                    UnrecordedReply u;
                    u.code = open->code;
                    u.list = listNumber(open->list);
                    u.listKey = confirmedKey(open->list);
                    u.order = open->orderNumber;
                    u.cents = open->cents;
                    u.sequence = open->sequence;
                    m_report.replies.push_back(u);
                    logRequest(m_env.session, m_env.basePath(), m_env.now(), open->text, kNoReply);
                }
            }
            // Needs an accepted 402 without a Recorded note; with that note the order and the list
            // were already written. A 403 writes nothing here, whatever its reply.
            if (replied && accepted && !recorded && open->code == QLatin1String("402"))
                completeReservation(m_env, *open, confirmedKey(open->list));
            open.reset();
        };
        for (const NotedMessage &m : j.messages) {
            if (m.phase == NotedMessage::Sending) {
                // The previous message is settled before its note and flags are overwritten.
                close();
                open = m;
                replied = accepted = recorded = false;
            } else if (open && m.phase == NotedMessage::Replied) {
                replied = true;
                accepted = m.accepted;
            } else if (open && m.phase == NotedMessage::Recorded) {
                recorded = true;
            }
        }
        // The last message has no Sending note after it and would otherwise never be settled; it
        // is the one most likely to have been out at the stop.
        close();
        // An operation without reservation messages cannot have sent too few.
        if (!j.stamp.reserves)
            return;
        for (size_t i = 0; i < j.lists.size(); ++i) {
            const ListPlan &plan = j.lists[i];
            if (!moved[i] || (plan.move != ListMove::Confirm && plan.move != ListMove::Annul))
                continue;
            const std::vector<ListPhase> &phases = j.phases[i];
            // The phase note alone decides. A list whose messages were noted one by one, but
            // without MessagesDone, is named to the operator.
            if (std::find(phases.begin(), phases.end(), ListPhase::MessagesDone) == phases.end())
                m_report.cutShort.push_back(listNumber(int(i)));
        }
    }

    ListOperation &m_op;
    TransferEnv &m_env;
    RecoveryReport m_report;
    // Keys of the resulting lists, by the same index as the journal's lists; 0 while unknown.
    std::vector<double> m_keys;
};

// Claimed journals hold at least their stamp; one with nothing planned did nothing at all.
bool plannedAnything(const JournalContents &contents)
{
    for (const JournalEntry &e : contents.entries) {
        // Payment steps count as well as plans, so a payment that stopped before planning any list
        // still reaches undoPayment().
        if (e.type != ListEntry::Stamp)
            return true;
    }
    return false;
}

QString moveName(ListMove move)
{
    switch (move) {
    case ListMove::Confirm: return QStringLiteral("Подтверждение");
    case ListMove::Annul: return QStringLiteral("Аннулирование");
    case ListMove::Delete: return QStringLiteral("Удаление");
    case ListMove::Copy: return QStringLiteral("Копирование");
    }
    return {};
}

} // namespace

// Takes the other report by value so that its receipts can be moved out; lists are joined at the
// end and pending counts added.
void RecoveryReport::merge(RecoveryReport other)
{
    for (auto &l : other.lists)
        lists.push_back(l);
    for (auto &r : other.replies)
        replies.push_back(r);
    for (double c : other.cutShort)
        cutShort.push_back(c);
    for (double p : other.paymentsUndone)
        paymentsUndone.push_back(p);
    for (auto &r : other.receipts)
        receipts.push_back(std::move(r));
    repairedIndexes += other.repairedIndexes;
    pending += other.pending;
    failures += other.failures;
}

RecoveryReport recoverOperation(ListOperation &operation)
{
    SelectGuard keepSelection(operation.env().session);
    return OperationRecovery(operation).run();
}

// For use right after an operation failed, while its error is still on its way: the exceptions of
// the recovery and of the message box are caught here. A failed recovery leaves the journal in
// place and reports it as pending.
RecoveryReport recoverAtOnce(ListOperation &operation)
{
    RecoveryReport report;
    try {
        report = recoverOperation(operation);
    } catch (const std::exception &e) {
        operation.abandon();
        report.pending = 1;
        report.failures << QString::fromUtf8(e.what());
    } catch (...) {
        // An exception of unknown type has no text to show, so only the pending count tells of it.
        operation.abandon();
        report.pending = 1;
    }
    try {
        tellOperator(operation.env(), report);
    } catch (...) {
        // The error that ended the operation goes on; telling of its recovery must not replace it.
    }
    return report;
}

RecoveryReport recoverPending(TransferEnv &env, int lockTimeoutMs)
{
    RecoveryReport report;
    SelectGuard keepSelection(env.session);
    TableOptions options;
    options.keyBinder = keyBinderWith(env.functions);
    options.lockTimeoutMs = lockTimeoutMs;
    // Indexes are repaired before any journal is taken up, because the recovery looks rows up by
    // key and would miss some through a broken index.
    report.repairedIndexes = repairInterruptedIndexes(env.paths.native(env.basePath()), options, lockTimeoutMs);

    PendingJournals pending = PendingJournals::claim(journalFolder(env), lockTimeoutMs);
    // Journals that could not be claimed are only counted; they are left to whoever holds them.
    report.pending += pending.busy;
    for (std::unique_ptr<JournalFile> &file : pending.claimed) {
        // Taken now because the file is moved into the operation below, while the failure message
        // still needs its name.
        const QString name = file->path();
        // An unreadable journal is counted and named but not finished, and the loop goes on to the
        // others.
        if (file->kind() == 0) {
            report.pending += 1;
            report.failures << QStringLiteral("%1: not a journal this program can read").arg(name);
            continue;
        }
        const JournalContents contents = file->contents();
        // With only a stamp inside, no row was changed and no message sent, so the journal is
        // closed without a recovery.
        if (!plannedAnything(contents)) {
            file->finish();
            continue;
        }
        QString why;
        std::optional<ListJournal> journal = decodeListJournal(contents, &why);
        // The reason given by the decoder goes into the report; the journal is not finished, as
        // its contents were not acted on.
        if (!journal) {
            report.pending += 1;
            report.failures << QStringLiteral("%1: %2").arg(name, why);
            continue;
        }
        // From here the operation owns the file, and its destructor abandons the journal if
        // finish() was not reached.
        ListOperation operation(env, std::move(file), std::move(*journal));
        try {
            report.merge(recoverOperation(operation));
        } catch (const std::exception &e) {
            // One failed journal does not stop the rest: it is left for a later attempt, counted
            // and reported with its error.
            operation.abandon();
            report.pending += 1;
            report.failures << QStringLiteral("%1: %2").arg(name, QString::fromUtf8(e.what()));
        }
    }
    return report;
}

// Pending journals get no line of their own, only failures do, so a report with nothing but busy
// journals yields an empty list.
QStringList reportLines(const RecoveryReport &report)
{
    QStringList lines;
    for (const QString &table : report.repairedIndexes)
        lines << QStringLiteral("Индекс таблицы %1 перестроен после сбоя.").arg(table);
    for (const RecoveredList &l : report.lists) {
        const QString what = moveName(l.move);
        const QString done = l.finished ? QStringLiteral("завершено") : QStringLiteral("отменено");
        switch (l.move) {
        // A finished confirmation is named by its new number; an undone one has no confirmed list,
        // so the working list's key is shown instead.
        case ListMove::Confirm:
            lines << (l.finished
                          ? QStringLiteral("%1 списка № %2 завершено после сбоя.").arg(what).arg(wholeNumber(l.number))
                          : QStringLiteral("%1 списка (рабочий список %2) отменено после сбоя: список не оплачен.")
                                .arg(what)
                                .arg(wholeNumber(l.source)));
            break;
        // Both moves create a new list, so a finished one names the old list and the new number,
        // an undone one only the old.
        case ListMove::Annul:
        case ListMove::Copy:
            lines
                << (l.finished
                        ? QStringLiteral("%1 списка %2 %3 после сбоя: новый список № %4.")
                              .arg(what)
                              .arg(wholeNumber(l.source))
                              .arg(done)
                              .arg(wholeNumber(l.number))
                        : QStringLiteral("%1 списка %2 %3 после сбоя.").arg(what).arg(wholeNumber(l.source)).arg(done));
            break;
        case ListMove::Delete:
            lines << QStringLiteral("%1 списка %2 %3 после сбоя.").arg(what).arg(wholeNumber(l.source)).arg(done);
            break;
        }
    }
    for (const double batch : report.paymentsUndone)
        lines << QStringLiteral("Оплата партии %1 отменена после сбоя: ни один список не подтвержден.")
                     .arg(wholeNumber(batch));
    for (const UnrecordedReply &r : report.replies) {
        // A reservation is told by its amount, any other message by its two-digit reservation
        // number: sequence 7 is shown as 07. Order and amount are filled in by one arg() call, so
        // a percent sign in the order's text is not taken for a placeholder.
        if (r.code == QLatin1String("402"))
            lines << QStringLiteral("ФИМ: ответ на резервирование (402) по списку № %1, платежное поручение № %2, "
                                    "сумма %3, не записан. Сверьте с журналом ФИМ.")
                         .arg(wholeNumber(r.list))
                         .arg(r.order, moneyText(r.cents));
        else
            lines << QStringLiteral("ФИМ: ответ на отмену резервирования (403) по списку № %1, платежное поручение № "
                                    "%2, резервирование %3, не записан. Сверьте с журналом ФИМ.")
                         .arg(wholeNumber(r.list))
                         .arg(r.order)
                         .arg(r.sequence, 2, 10, QLatin1Char('0'));
    }
    for (const double list : report.cutShort)
        lines << QStringLiteral("ФИМ: по списку № %1 отправлены не все сообщения: работа была прервана.")
                     .arg(wholeNumber(list));
    for (const Receipt &r : report.receipts)
        lines << QStringLiteral("Квитанция № %1 сохранена после сбоя.").arg(wholeNumber(r.number));
    for (const QString &f : report.failures)
        lines << QStringLiteral("Не удалось завершить прерванную операцию: %1").arg(f);
    return lines;
}

void tellOperator(TransferEnv &env, const RecoveryReport &report)
{
    const QStringList lines = reportLines(report);
    // Nothing to tell means no box, so an ordinary start is not interrupted.
    if (lines.isEmpty())
        return;
    MessageSpec box;
    box.text = lines.join(u'\n');
    box.caption = QStringLiteral("ВНИМАНИЕ!");
    box.icon = MsgIcon::Exclamation;
    env.prompter.message(box);
}

// Builds a session and environment of its own for the recovery, separate from the caller's, and
// lets them go when it returns. With tell false the report is only returned.
RecoveryReport recoverPendingWith(CSFW &oapp, Vars &vars, const FunctionRegistry *functions, Prompter &prompter,
                                  const Clock &clock, bool tell)
{
    Paths paths(oapp.programDir());
    // The base folder is set before the session's table opener is made from these paths.
    paths.setBasePath(Configuration::load(oapp.programDir()).basePath());
    DataSession session(SessionSettings::window(), tableOpener(paths, keyBinderWith(functions)));
    TransferEnv env{session, vars, functions, oapp, prompter, clock, paths, QStringLiteral("ВНИМАНИЕ!"), nullptr};
    // Done before the recovery starts, because the redone moves work in this new session, where
    // nothing has been opened yet.
    openWorkingCursors(env);
    RecoveryReport report = recoverPending(env);
    if (tell)
        tellOperator(env, report);
    return report;
}

void installLoginRecovery(CSFW &oapp, Vars &vars, const FunctionRegistry *functions)
{
    // The stored function keeps plain pointers, so the application, the variables and the function
    // registry must live as long as the service can be called.
    CSFW *app = &oapp;
    Vars *variables = &vars;
    oapp.services().pendingRecovery = [app, variables, functions] {
        // Static, so the fallback clock outlives the call. The application's own clock and
        // prompter are fetched when the recovery runs, so ones set after installation are used.
        static const SystemClock systemClock;
        const Clock &clock = app->services().clock ? *app->services().clock : systemClock;
        recoverPendingWith(*app, *variables, functions, app->prompter(), clock, true);
    };
}

} // namespace remit
