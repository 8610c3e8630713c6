// Confirmation: the marked working lists of a payment move into the confirmed tables, numbered,
// each list whole or not at all.
//
// A list moves in this order, so that what a crash leaves can be told from the rows and finished:
// its plan in the journal (numbers taken); the working list and its new confirmed row marked
// deleted, so that no window shows them and no writer reuses them meanwhile; the confirmed
// transfers, then their summed amount rows (the transfers on the disk before the amounts that name
// their keys); only then the working rows freed; last the two list rows written and recalled.
//
// Freed rows may be reused by another workstation at once, so the copies must be on the disk
// first. A confirmation moves every list (and sends its reservations) before it frees the working
// rows of any: one sync of the confirmed tables then serves them all, where a sync per list cost
// more than the copies themselves. Until then the working list keeps its mark.

#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_write402.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/positional_copy.h"
#include "transfers/receipt/kvit.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

namespace {

// Where the fields of the tables stand, found once for the operation.
struct Fields {
    int key, state, batch, date, number, created, digit, owner;                    // v20_
    int listKey, listBatch, listNumber, listOwner, listCreated;                    // v20
    int transferKey, transferList, transferNumber, transferState, category, route; // v21_
    int confirmedTransferKey, confirmedTransferList;                               // v21
    int amountKey, amountState;                                                    // v25_

    explicit Fields(const ListTables &t)
    {
        const LookupTable &w = t.workingLists();
        key = w.field(V20::Key), state = w.field(V20::State), batch = w.field(V20::Batch), date = w.field(V20::Date),
        number = w.field(V20::Number), created = w.field(V20::Created), digit = w.field(V20::ControlDigit),
        owner = w.field(V20::Owner);
        const LookupTable &l = t.lists();
        listKey = l.field(V20::Key), listBatch = l.field(V20::Batch), listNumber = l.field(V20::Number),
        listOwner = l.field(V20::Owner), listCreated = l.field(V20::Created);
        const LookupTable &wt = t.workingTransfers();
        transferKey = wt.field(V21::Key), transferList = wt.field(V21::List), transferNumber = wt.field(V21::Number),
        transferState = wt.field(V21::State), category = wt.field(V21::Category), route = wt.field(V21::Direction);
        confirmedTransferKey = t.transfers().field(V21::Key);
        confirmedTransferList = t.transfers().field(V21::List);
        amountKey = t.workingAmounts().field(V25::Transfer);
        amountState = t.workingAmounts().field(V25::State);
    }
};

void syncTable(LookupTable &table)
{
    if (auto *file = dynamic_cast<Table *>(&table.source()))
        file->sync();
}

// One list's move from its plan: every step on the first run, or, taken up by the recovery, the
// steps the rows show undone.
class ConfirmMove {
public:
    ConfirmMove(ListTables &tables, ListOperation &operation, const ListPlan &plan, const Fields &f, bool fresh)
        : m_tables(tables), m_op(operation), m_plan(plan), m_f(f), m_fresh(fresh)
    {}

    // `working`: the working list's row as read under its lock; `rows`: the rows of its transfers
    // as planned, on the first run (null when taken up); `confirmed`: the record of its confirmed
    // row when the recovery found one. Every step of the move, the copies synced before the
    // working rows are freed.
    MovedList run(ListHold &hold, const Record &working, const std::vector<Record> *rows, qint64 confirmed)
    {
        MovedList moved = copy(hold, working, rows, confirmed);
        if (m_op.keepsJournal())
            syncCopies(m_tables);
        release(hold, working, rows);
        return moved;
    }

    // The copies of the list written: the working list marked deleted on the first run, its
    // confirmed row appended marked deleted, its transfers and their summed amount rows, then the
    // confirmed row recalled. The working rows stay as they are, under the mark, for release().
    MovedList copy(ListHold &hold, const Record &working, const std::vector<Record> *rows, qint64 confirmed)
    {
        const bool fresh = rows != nullptr;
        RecordSource &lists = m_tables.lists().source();
        RecordSource &workingLists = m_tables.workingLists().source();
        MovedList moved;
        moved.from = m_plan.source;
        moved.number = m_plan.number;
        if (!confirmed) {
            if (fresh) {
                workingLists.setDeleted(m_plan.sourceRow, true);
                m_op.step();
            }
            const Record row = copyByPosition(stamped(working), lists.schema(), CopyPositions::confirmList());
            auto *file = dynamic_cast<Table *>(&lists);
            confirmed = file ? file->appendDeleted(row) : lists.append(row);
            if (!file)
                lists.setDeleted(confirmed, true);
            moved.to =
                file ? file->appendedRow().at(m_f.listKey).number() : lists.value(confirmed, m_f.listKey).number();
            m_op.listRow(m_plan.index, moved.to);
            m_op.step();
        } else {
            moved.to = lists.value(confirmed, m_f.listKey).number();
        }

        copyTransfers(moved, rows);
        hold.finish(ListHold::Transfers);
        copyAmounts(moved);
        hold.finish(ListHold::Amounts);
        // Noted at once: once recalled, the confirmed list may be annulled by another workstation,
        // which marks it deleted while it moves, and a recovery must then not recall it again.
        lists.setDeleted(confirmed, false);
        m_op.phase(m_plan.index, ListPhase::TablesDone);
        m_op.step();
        m_confirmedRow = confirmed;
        return moved;
    }

    // Once the copies are on the disk: the working rows freed, then the working list's row written
    // and recalled, free. `rows` as for run(); null reads each working transfer again and passes
    // over one that is free already.
    void release(ListHold &hold, const Record &working, const std::vector<Record> *rows)
    {
        freeWorkingRows(rows);
        hold.finish();
        RecordSource &workingLists = m_tables.workingLists().source();
        workingLists.write(m_plan.sourceRow, stamped(working));
        workingLists.setDeleted(m_plan.sourceRow, false);
        m_op.step();
    }

    // The tables a move copies into, put on the disk.
    static void syncCopies(ListTables &tables)
    {
        syncTable(tables.lists());
        syncTable(tables.transfers());
        syncTable(tables.amounts());
    }

    qint64 confirmedRow() const { return m_confirmedRow; }

private:
    // The working list's row as the move leaves it: paid into the batch, numbered and dated.
    Record stamped(Record working) const
    {
        working[m_f.state] = Value(1);
        working[m_f.batch] = Value(m_plan.batch, 0);
        working[m_f.date] = Value(m_plan.date);
        working[m_f.number] = Value(m_plan.number, 0);
        working[m_f.created] = Value(m_plan.created);
        working[m_f.digit] = Value(m_plan.digit);
        return working;
    }

    // Each transfer numbered and copied into v21 under the confirmed list; taken up, those that
    // are there already (the first ones: they are appended in the plan's order) are passed over.
    void copyTransfers(MovedList &moved, const std::vector<Record> *rows)
    {
        RecordSource &working = m_tables.workingTransfers().source();
        RecordSource &transfers = m_tables.transfers().source();
        const size_t present = rows ? 0 : rowsWithKey(transfers, V21::List, moved.to).size();
        for (size_t i = present; i < m_plan.transfers.size(); ++i) {
            const PlannedTransfer &t = m_plan.transfers[i];
            Record row = rows ? (*rows)[i] : working.read(t.recno);
            if (!rows
                && (row.at(m_f.transferKey).number() != t.key || row.at(m_f.transferList).number() != m_plan.source))
                throw XbaseError(XbaseError::TableCorrupt,
                                 QStringLiteral("Transfer %1 of list %2 is no longer where its move left it.")
                                     .arg(wholeNumber(t.key))
                                     .arg(wholeNumber(m_plan.source)));
            row[m_f.transferNumber] = Value(t.number, 0);
            row[m_f.transferState] = Value(TransferState::Ready);
            Record confirmed = copyByPosition(row, transfers.schema(), CopyPositions::confirmTransfer());
            confirmed[m_f.confirmedTransferList] = Value(moved.to, 0);
            m_keys.push_back(appendNumbered(transfers, confirmed, m_f.confirmedTransferKey));
            m_op.step();
        }
        if (present > 0 || m_keys.size() != m_plan.transfers.size()) {
            m_keys.clear();
            for (const qint64 r : rowsWithKey(transfers, V21::List, moved.to))
                m_keys.push_back(transfers.value(r, m_f.confirmedTransferKey).number());
        }
        for (size_t i = 0; i < m_plan.transfers.size() && i < m_keys.size(); ++i)
            moved.transfers.push_back({m_plan.transfers[i].key, m_keys[i], m_plan.transfers[i].number});
    }

    // The live amount rows of each transfer summed into v25; taken up, a transfer's sums already
    // there (the first ones, in order) are passed over.
    void copyAmounts(const MovedList &moved)
    {
        RecordSource &amounts = m_tables.amounts().source();
        if (m_keys.size() != m_plan.transfers.size())
            throw XbaseError(XbaseError::TableCorrupt,
                             QStringLiteral("List %1 holds %2 of its %3 transfers.")
                                 .arg(wholeNumber(moved.to))
                                 .arg(m_keys.size())
                                 .arg(m_plan.transfers.size()));
        for (size_t i = 0; i < m_plan.transfers.size(); ++i) {
            const std::vector<Record> sums = summedAmountRows(amounts.schema(), m_plan.transfers[i].amounts, m_keys[i]);
            const size_t present = m_fresh ? 0 : rowsWithKey(amounts, V25::Transfer, m_keys[i]).size();
            for (size_t s = present; s < sums.size(); ++s)
                amounts.append(sums[s]);
            m_op.step();
        }
    }

    // The working amount rows and transfers freed; taken up, a transfer that is free already (or
    // was reused since) is passed over with its amount rows, which went before it.
    void freeWorkingRows(const std::vector<Record> *rows)
    {
        RecordSource &working = m_tables.workingTransfers().source();
        RecordSource &amounts = m_tables.workingAmounts().source();
        for (size_t i = 0; i < m_plan.transfers.size(); ++i) {
            const PlannedTransfer &t = m_plan.transfers[i];
            Record row = rows ? (*rows)[i] : working.read(t.recno);
            if (!rows
                && (working.isDeleted(t.recno) || row.at(m_f.transferKey).number() != t.key
                    || row.at(m_f.transferList).number() != m_plan.source
                    || row.at(m_f.transferState).number() >= TransferState::Moved))
                continue;
            for (const AmountLine &a : t.amounts) {
                Record amount = amounts.read(a.recno);
                if (!rows && amount.at(m_f.amountKey).number() != t.key)
                    continue;
                amount[m_f.amountKey] = Value(0);
                amount[m_f.amountState] = Value(1);
                amounts.write(a.recno, amount);
            }
            m_op.step();
            row[m_f.transferNumber] = Value(t.number, 0);
            row[m_f.transferState] = Value(TransferState::Moved);
            working.write(t.recno, row);
            m_op.step();
        }
    }

    ListTables &m_tables;
    ListOperation &m_op;
    const ListPlan &m_plan;
    const Fields &m_f;
    bool m_fresh;
    std::vector<double> m_keys; // of the confirmed transfers, in the plan's order
    qint64 m_confirmedRow = 0;
};

class Confirmation {
public:
    Confirmation(TransferEnv &env, ListServices &services, double batch, ListOperation &operation)
        : m_env(env), m_services(services), m_batch(batch), m_op(operation), m_tables(env), m_numbers(env),
          m_f(m_tables)
    {
        m_digit = env.vars.value(QStringLiteral("mkontrlraz")).text().trimmed();
        m_numbers.hold();
    }

    // One list of the window: its working row locked and looked at again, planned, moved, its
    // amounts reserved; its working rows are freed by release(). Nothing when it has vanished or
    // is no longer a working list: another workstation has moved it meanwhile.
    std::optional<MovedList> confirm(double key)
    {
        RecordSource &working = m_tables.workingLists().source();
        const qint64 recno = rowOfKey(working, V20::Key, key);
        if (recno == 0)
            return std::nullopt;
        lockOrStop(working, recno);
        struct Unlock {
            RecordSource &source;
            ~Unlock() { source.unlock(); }
        } unlock{working};
        Record row;
        const auto movable = [&] {
            row = working.read(recno);
            return !working.isDeleted(recno) && row.at(m_f.key).number() == key && row.at(m_f.state).number() == 0;
        };
        if (!movable()
            || !m_op.waitForOtherPlans(
                ListMove::Confirm, key, row.at(m_f.number).number(),
                [&] {
                    lockOrStop(working, recno);
                    return movable();
                },
                [&] { working.unlock(); }))
            return std::nullopt;

        ListPlan plan;
        plan.move = ListMove::Confirm;
        plan.source = key;
        plan.sourceRow = recno;
        plan.sourceNumber = row.at(m_f.number).number();
        plan.batch = m_batch;
        plan.date = m_env.today();
        plan.created = m_env.now();
        plan.digit = m_digit;
        plan.owner = int(row.at(m_f.owner).number());
        plan.number = m_numbers.nextList();
        plan.rowsBefore = m_tables.lists().source().recordCount();

        ListHold hold(m_tables);
        std::vector<Record> rows;
        planTransfers(plan, rows);
        const int index = m_op.plan(std::move(plan));
        m_op.step();
        const ListPlan &planned = m_op.journal().lists[size_t(index)];
        ConfirmMove move(m_tables, m_op, planned, m_f, true);
        MovedList moved = move.copy(hold, row, &rows, 0);
        hold.finish();
        unlock.source.unlock();

        if (m_op.stamp().reserves) {
            // write402 keeps the count of its messages in the confirmed row, which must be current.
            WorkArea &area = m_tables.lists().area();
            area.go(move.confirmedRow());
            EvalContext context = m_env.evalContext();
            const std::unique_ptr<ReservationWatch> watch = m_op.watch(index);
            write402(m_services.fim, context, area, wholeNumber(moved.to), wholeNumber(m_batch), planned.date,
                     watch.get());
            m_op.phase(index, ListPhase::MessagesDone);
        }
        // Not a step of its own: what follows, the next list's plan or the release of the rows, is.
        m_op.done(index);
        m_moved.push_back(index);
        return moved;
    }

    // The working rows of the lists moved so far freed, once their copies are on the disk.
    void release()
    {
        releaseConfirmedLists(m_op, m_tables, m_moved);
        m_moved.clear();
    }

    // The receipt of the lists moved (also when none was), numbered and stored, not yet shown.
    std::optional<Receipt> receipt()
    {
        return operationReceipt(m_op, m_tables, 0, std::vector<bool>(m_op.journal().lists.size(), true), true);
    }

private:
    // The list's transfers in state 0 or 1, in the order of their tag, each with its number and
    // every amount row of its key.
    void planTransfers(ListPlan &plan, std::vector<Record> &rows)
    {
        RecordSource &working = m_tables.workingTransfers().source();
        RecordSource &amounts = m_tables.workingAmounts().source();
        const Schema &as = amounts.schema();
        const std::unique_ptr<CounterHold> numbers = m_numbers.holdTransfers();
        for (const qint64 recno : rowsWithKey(working, V21::List, plan.source)) {
            Record row = working.read(recno);
            if (row.at(m_f.transferState).number() >= TransferState::Moved)
                continue;
            PlannedTransfer t;
            t.recno = recno;
            t.key = row.at(m_f.transferKey).number();
            t.number = numbers->next();
            t.shownNumber = t.number;
            t.category = wholeCode(row.at(m_f.category).number());
            t.direction = wholeCode(row.at(m_f.route).number());
            for (const qint64 a : rowsWithKey(amounts, V25::Transfer, t.key))
                t.amounts.push_back(amountLineOf(amounts.read(a), as, a));
            plan.transfers.push_back(std::move(t));
            rows.push_back(std::move(row));
        }
    }

    TransferEnv &m_env;
    ListServices &m_services;
    double m_batch;
    ListOperation &m_op;
    ListTables m_tables;
    ListNumbering m_numbers;
    Fields m_f;
    QString m_digit;
    std::vector<int> m_moved; // the lists moved whose working rows are not yet freed, by index
};

} // namespace

void releaseConfirmedLists(ListOperation &operation, ListTables &tables, const std::vector<int> &lists)
{
    const Fields f(tables);
    RecordSource &working = tables.workingLists().source();
    const auto unreleased = [&](const ListPlan &plan) {
        return plan.move == ListMove::Confirm && plan.sourceRow >= 1 && plan.sourceRow <= working.recordCount()
            && working.isDeleted(plan.sourceRow) && working.value(plan.sourceRow, f.key).number() == plan.source;
    };
    std::vector<int> pending;
    for (const int list : lists) {
        if (unreleased(operation.journal().lists[size_t(list)]))
            pending.push_back(list);
    }
    if (pending.empty())
        return;
    if (operation.keepsJournal())
        ConfirmMove::syncCopies(tables);
    for (const int list : pending) {
        const ListPlan &plan = operation.journal().lists[size_t(list)];
        lockOrStop(working, plan.sourceRow);
        struct Unlock {
            RecordSource &source;
            ~Unlock() { source.unlock(); }
        } unlock{working};
        // Looked at again under the lock: the mark is this operation's until its row is recalled.
        if (!unreleased(plan))
            continue;
        ListHold hold(tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts);
        ConfirmMove move(tables, operation, plan, f, false);
        move.release(hold, working.read(plan.sourceRow), nullptr);
    }
}

RecoveredList redoConfirmation(ListOperation &operation, int list)
{
    const ListPlan &plan = operation.journal().lists[size_t(list)];
    ListTables tables(operation.env());
    const Fields f(tables);
    RecoveredList outcome;
    outcome.move = ListMove::Confirm;
    outcome.source = plan.source;
    outcome.number = plan.number;

    RecordSource &working = tables.workingLists().source();
    RecordSource &lists = tables.lists().source();
    if (plan.sourceRow < 1 || plan.sourceRow > working.recordCount()
        || working.value(plan.sourceRow, f.key).number() != plan.source)
        throw XbaseError(XbaseError::TableCorrupt,
                         QStringLiteral("Working list %1 is not at record %2 any more.")
                             .arg(wholeNumber(plan.source))
                             .arg(plan.sourceRow));
    lockOrStop(working, plan.sourceRow);
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{working};

    qint64 confirmed = 0;
    if (const std::optional<double> key = operation.journal().listRows[size_t(list)])
        confirmed = rowOfKeyEvenDeleted(lists, V20::Key, *key);
    if (!confirmed)
        confirmed = findAppendedList(lists, plan.rowsBefore, [&](const Record &r) {
            return r.at(f.listBatch).number() == plan.batch && r.at(f.listNumber).number() == plan.number
                && r.at(f.listOwner).number() == plan.owner && sameMoment(r.at(f.listCreated).dateTime(), plan.created);
        });
    const Record row = working.read(plan.sourceRow);
    if (!confirmed) {
        // Nothing was written but, maybe, the working list's mark: it stays as it is (another
        // workstation may have confirmed it since), its mark taken off.
        if (working.isDeleted(plan.sourceRow) && row.at(f.state).number() == 0)
            working.setDeleted(plan.sourceRow, false);
        return outcome;
    }
    if (!working.isDeleted(plan.sourceRow)) {
        // The working list was recalled: the last step was done (and the row may be reused since).
        outcome.key = lists.value(confirmed, f.listKey).number();
        outcome.finished = true;
        return outcome;
    }
    const std::vector<ListPhase> &phases = operation.journal().phases[size_t(list)];
    if (std::find(phases.begin(), phases.end(), ListPhase::TablesDone) != phases.end()) {
        // Its copies are whole and its confirmed row was recalled (and may be another operation's
        // to move since): only the working rows are left to free.
        unlock.source.unlock();
        releaseConfirmedLists(operation, tables, {list});
        outcome.key = lists.value(confirmed, f.listKey).number();
        outcome.finished = true;
        return outcome;
    }
    ListHold hold(tables);
    ConfirmMove move(tables, operation, plan, f, false);
    const MovedList moved = move.run(hold, row, nullptr, confirmed);
    outcome.key = moved.to;
    outcome.finished = true;
    return outcome;
}

LifeCycleResult confirmLists(TransferEnv &env, ListServices &services, double batch, ListOperation *outer)
{
    SelectGuard keepSelection(env.session);
    WorkArea &window = env.session.area(QStringLiteral("ListSpis"));
    RecordSource &shown = window.source();
    const int key = window.fieldIndex(V20::Key), state = window.fieldIndex(V20::State),
              mark = window.fieldIndex(V20::Marked), total = window.fieldIndex(V20::SumAmounts);
    std::unique_ptr<ListOperation> own;
    if (!outer)
        own = std::make_unique<ListOperation>(env, ListOperationKind::Confirm, batch, services.fim.settings.reserves());
    ListOperation &op = outer ? *outer : *own;
    LifeCycleResult result;
    std::unique_ptr<Confirmation> confirmation;
    try {
        confirmation = std::make_unique<Confirmation>(env, services, batch, op);
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (shown.isDeleted(r))
                continue;
            const Record list = shown.read(r);
            if (list.at(mark).number() != 1 || list.at(state).number() != 0 || list.at(total).number() <= 0)
                continue;
            if (std::optional<MovedList> moved = confirmation->confirm(list.at(key).number()))
                result.lists.push_back(std::move(*moved));
            // A list that vanished or moved elsewhere leaves the window all the same.
            shown.setValue(r, state, Value(1));
        }
        confirmation->release();
        result.receipt = confirmation->receipt();
    } catch (...) {
        confirmation.reset();
        // The list under way is finished or undone at once where it can be, the working rows of
        // those moved freed, with the receipt of what was confirmed; the error then goes on, and
        // the operation ends there.
        const RecoveryReport report = recoverAtOnce(op);
        for (const RecoveredList &l : report.lists) {
            for (qint64 r = 1; r <= shown.recordCount(); ++r) {
                if (l.finished && !shown.isDeleted(r) && shown.value(r, key).number() == l.source)
                    shown.setValue(r, state, Value(1));
            }
        }
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (!shown.isDeleted(r) && shown.value(r, state).number() != 0)
                shown.setDeleted(r, true);
        }
        throw;
    }
    confirmation.reset();
    if (own)
        own->finish();
    if (result.receipt)
        showReceipt(env, services.reports, *result.receipt);
    for (qint64 r = 1; r <= shown.recordCount(); ++r) {
        if (!shown.isDeleted(r) && shown.value(r, state).number() != 0)
            shown.setDeleted(r, true);
    }
    return result;
}

} // namespace remit
