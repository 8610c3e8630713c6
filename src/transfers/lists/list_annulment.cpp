// Annulment: the confirmed lists of a batch come back as new working lists, the confirmed rows
// marked annulled, each list whole or not at all.
//
// A list moves in this order: its plan in the journal; the confirmed list marked deleted, so that
// no other workstation annuls it as well; its cancellations (403); the new working list appended
// with the deletion mark, so that no window shows it half filled; its transfers, then their amount
// rows (the transfers on the disk before the amounts that name their keys); the confirmed
// transfers annulled, then the confirmed list, recalled; last the new list recalled.

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_write403.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/lookup_rows.h"
#include "transfers/positional_copy.h"
#include "transfers/receipt/kvit.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

constexpr int Annulled = 2;

int field(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

// The row of the new working list a confirmed list comes back as.
Record workingListOf(const Record &confirmed, const Schema &ws, double number)
{
    Record list = copyByPosition(confirmed, ws, CopyPositions::annulList());
    list[field(ws, V20::Number)] = Value(number, 0);
    list[field(ws, V20::Batch)] = Value(0);
    list[field(ws, V20::Stamp)] = Value(0);
    list[field(ws, V20::State)] = Value(0);
    return list;
}

// One list's move from its plan: every step on the first run, or, taken up by the recovery, the
// steps the rows show undone. `newList`: the record of the new working list, when it is there.
MovedList annulFromPlan(ListTables &tables, ListOperation &op, const ListPlan &plan, const Record &confirmedList,
                        qint64 newList, bool fresh)
{
    RecordSource &lists = tables.lists().source();
    RecordSource &working = tables.workingLists().source();
    const Schema &ws = working.schema();
    MovedList moved;
    moved.from = plan.source;
    moved.number = plan.number;
    if (!newList) {
        newList = appendWorkingList(working, workingListOf(confirmedList, ws, plan.number), op, plan, moved);
    } else {
        moved.to = working.value(newList, field(ws, V20::Key)).number();
    }

    RecordSource &transfers = tables.transfers().source();
    const Schema &ts = tables.workingTransfers().source().schema();
    const int list = field(ts, V21::List), number = field(ts, V21::Number), state = field(ts, V21::State),
              confirmedState = field(transfers.schema(), V21::State);
    ListHold hold(tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts | ListHold::Transfers);
    copyBackTransfers(tables, hold, op, plan, moved, fresh, [&](const Record &confirmed, const PlannedTransfer &t) {
        Record row = copyByPosition(confirmed, ts, CopyPositions::annulTransfer());
        row[list] = Value(moved.to, 0);
        row[number] = Value(t.number, 0);
        row[state] = Value(TransferState::Ready);
        return row;
    });
    hold.finish(ListHold::WorkingAmounts);
    for (const PlannedTransfer &t : plan.transfers) {
        if (transfers.value(t.recno, confirmedState).number() != Annulled)
            transfers.setValue(t.recno, confirmedState, Value(Annulled));
        op.step();
    }
    hold.finish();
    lists.setValue(plan.sourceRow, field(lists.schema(), V20::State), Value(Annulled));
    lists.setDeleted(plan.sourceRow, false);
    op.step();
    working.setDeleted(newList, false);
    op.step();
    return moved;
}

class Annulment {
public:
    Annulment(TransferEnv &env, ListServices &services, double batch, ListOperation &operation)
        : m_env(env), m_services(services), m_batch(batch), m_op(operation), m_tables(env)
    {
        m_nextNumber = highestWorkingNumber(m_tables.workingLists().source());
    }

    // One confirmed list, held under its row lock from its check to its new state: still in the
    // batch, still confirmed and, at a post office, not sent. Nothing when another workstation has
    // annulled it or it went into another batch meanwhile.
    std::optional<MovedList> annul(double key)
    {
        RecordSource &lists = m_tables.lists().source();
        const Schema &ls = lists.schema();
        const qint64 recno = rowOfKey(lists, V20::Key, key);
        if (recno == 0)
            return std::nullopt;
        lockOrStop(lists, recno);
        struct Unlock {
            RecordSource &source;
            ~Unlock() { source.unlock(); }
        } unlock{lists};
        Record confirmed;
        const auto movable = [&] {
            confirmed = lists.read(recno);
            const bool sent = confirmed.at(field(ls, V20::Stamp)).number() != 0;
            return !lists.isDeleted(recno) && confirmed.at(field(ls, V20::Key)).number() == key
                && confirmed.at(field(ls, V20::Batch)).number() == m_batch
                && confirmed.at(field(ls, V20::State)).number() == 1 && !(m_env.oapp.ClientMode == 0 && sent);
        };
        if (!movable()
            || !m_op.waitForOtherPlans(
                ListMove::Annul, key, confirmed.at(field(ls, V20::Number)).number(),
                [&] {
                    lockOrStop(lists, recno);
                    return movable();
                },
                [&] { lists.unlock(); }))
            return std::nullopt;

        ListPlan plan;
        plan.move = ListMove::Annul;
        plan.source = key;
        plan.sourceRow = recno;
        plan.sourceNumber = confirmed.at(field(ls, V20::Number)).number();
        plan.number = ++m_nextNumber;
        plan.batch = m_batch;
        plan.date = confirmed.at(field(ls, V20::Date)).date();
        plan.created = confirmed.at(field(ls, V20::Created)).dateTime();
        plan.digit = confirmed.at(field(ls, V20::ControlDigit)).text().trimmed();
        plan.owner = int(confirmed.at(field(ls, V20::Owner)).number());
        plan.rowsBefore = m_tables.workingLists().source().recordCount();
        planTransfers(plan);
        const int index = m_op.plan(std::move(plan));
        m_op.step();
        const ListPlan &planned = m_op.journal().lists[size_t(index)];
        // Marked while it moves, so that no other workstation annuls it too, even when this one
        // dies before the recovery has taken it up.
        lists.setDeleted(recno, true);
        m_op.step();

        if (m_op.stamp().reserves) {
            WorkArea &area = m_tables.lists().area();
            area.go(recno);
            EvalContext context = m_env.evalContext();
            const std::unique_ptr<ReservationWatch> watch = m_op.watch(index);
            write403(m_services.fim, context, area, wholeNumber(key), wholeNumber(m_batch), planned.date, watch.get());
            m_op.phase(index, ListPhase::MessagesDone);
        }
        MovedList moved = annulFromPlan(m_tables, m_op, planned, confirmed, 0, true);
        m_op.phase(index, ListPhase::TablesDone);
        unlock.source.unlock();
        m_op.done(index);
        m_op.step();
        return moved;
    }

    std::optional<Receipt> receipt()
    {
        return operationReceipt(m_op, m_tables, 1, std::vector<bool>(m_op.journal().lists.size(), true), false);
    }

private:
    // Every transfer of the confirmed list, in the order of its tag, numbered 1 ... n, with all its
    // amount rows.
    void planTransfers(ListPlan &plan)
    {
        RecordSource &transfers = m_tables.transfers().source();
        RecordSource &amounts = m_tables.amounts().source();
        const Schema &ts = transfers.schema(), &as = amounts.schema();
        const int key = field(ts, V21::Key), number = field(ts, V21::Number), category = field(ts, V21::Category),
                  direction = field(ts, V21::Direction);
        double running = 0;
        for (const qint64 recno : rowsWithKey(transfers, V21::List, plan.source)) {
            const Record confirmed = transfers.read(recno);
            PlannedTransfer t;
            t.recno = recno;
            t.key = confirmed.at(key).number();
            t.number = ++running;
            t.shownNumber = confirmed.at(number).number();
            t.category = wholeCode(confirmed.at(category).number());
            t.direction = wholeCode(confirmed.at(direction).number());
            for (const qint64 a : rowsWithKey(amounts, V25::Transfer, t.key)) {
                AmountLine line = amountLineOf(amounts.read(a), as, a);
                line.live = true; // every confirmed row is copied back and listed
                t.amounts.push_back(line);
            }
            plan.transfers.push_back(std::move(t));
        }
    }

    TransferEnv &m_env;
    ListServices &m_services;
    double m_batch;
    ListOperation &m_op;
    ListTables m_tables;
    double m_nextNumber = 0;
};

// The name of a state in a coded-list cursor of the window, cut to the width of the field it goes in.
Value stateName(LookupRows &lookups, const QString &cursor, int state, const Field &target)
{
    const Record *row = lookups.find(cursor, state);
    const QString name = row ? row->at(lookups.field(cursor, QStringLiteral("name"))).text() : QString();
    return fitToField(target, Value(name.left(target.width)));
}

} // namespace

RecoveredList redoAnnulment(ListOperation &operation, int list)
{
    const ListPlan &plan = operation.journal().lists[size_t(list)];
    ListTables tables(operation.env());
    RecoveredList outcome;
    outcome.move = ListMove::Annul;
    outcome.source = plan.source;
    outcome.number = plan.number;
    RecordSource &lists = tables.lists().source();
    RecordSource &working = tables.workingLists().source();
    const Schema &ls = lists.schema(), &ws = working.schema();
    if (plan.sourceRow < 1 || plan.sourceRow > lists.recordCount()
        || lists.value(plan.sourceRow, field(ls, V20::Key)).number() != plan.source)
        throw XbaseError(
            XbaseError::TableCorrupt,
            QStringLiteral("Confirmed list %1 is not at record %2.").arg(wholeNumber(plan.source)).arg(plan.sourceRow));
    // Under the row lock, whatever the rows show is this plan's doing: no other plan of the list
    // could be made while this one stood open.
    lockOrStop(lists, plan.sourceRow);
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{lists};
    qint64 newList = 0;
    if (const std::optional<double> key = operation.journal().listRows[size_t(list)])
        newList = rowOfKeyEvenDeleted(working, V20::Key, *key);
    if (!newList) {
        const int number = field(ws, V20::Number), owner = field(ws, V20::Owner), created = field(ws, V20::Created),
                  state = field(ws, V20::State), batch = field(ws, V20::Batch);
        newList = findAppendedList(working, plan.rowsBefore, [&](const Record &r) {
            return r.at(number).number() == plan.number && r.at(owner).number() == plan.owner
                && r.at(state).number() == 0 && r.at(batch).number() == 0
                && sameMoment(r.at(created).dateTime(), plan.created);
        });
    }
    bool sentAny = false;
    for (const NotedMessage &m : operation.journal().messages)
        sentAny = sentAny || m.list == list;
    if (!newList && !sentAny) {
        // Nothing was written but, maybe, the list's mark: it stays confirmed.
        if (lists.isDeleted(plan.sourceRow) && lists.value(plan.sourceRow, field(ls, V20::State)).number() == 1)
            lists.setDeleted(plan.sourceRow, false);
        return outcome;
    }
    if (newList && !working.isDeleted(newList)) {
        // Recalled: its last step was done, and the new list may have been worked on since.
        outcome.key = working.value(newList, field(ws, V20::Key)).number();
        outcome.finished = true;
        return outcome;
    }
    const MovedList moved = annulFromPlan(tables, operation, plan, lists.read(plan.sourceRow), newList, false);
    operation.phase(list, ListPhase::TablesDone);
    outcome.key = moved.to;
    outcome.finished = true;
    return outcome;
}

LifeCycleResult annulLists(TransferEnv &env, ListServices &services, double batch)
{
    SelectGuard keepSelection(env.session);
    WorkArea &window = env.session.area(QStringLiteral("ListSpis"));
    WorkArea *transfersShown = env.session.find(QStringLiteral("ListPer"));
    RecordSource &shown = window.source();
    const int key = window.fieldIndex(V20::Key), state = window.fieldIndex(V20::State),
              batchField = window.fieldIndex(V20::Batch), name = window.fieldIndex(V20::StateName);
    LookupRows lookups(env.session);
    const Value listName = stateName(lookups, QStringLiteral("ListSostSp"), Annulled, window.schema().at(name));
    // The window's rows of a list shown annulled, with its transfers.
    const auto showAnnulled = [&](qint64 r, double list) {
        if (transfersShown) {
            RecordSource &per = transfersShown->source();
            const int perList = transfersShown->fieldIndex(V21::List),
                      perState = transfersShown->fieldIndex(V21::State),
                      perName = transfersShown->fieldIndex(QStringLiteral("v21__42"));
            const Value transferName =
                stateName(lookups, QStringLiteral("ListSostPer"), Annulled, transfersShown->schema().at(perName));
            for (qint64 p = 1; p <= per.recordCount(); ++p) {
                if (!per.isDeleted(p) && per.value(p, perList).number() == list) {
                    per.setValue(p, perState, Value(Annulled));
                    per.setValue(p, perName, transferName);
                }
            }
        }
        shown.setValue(r, state, Value(Annulled));
        shown.setValue(r, name, listName);
    };

    LifeCycleResult result;
    ListOperation op(env, ListOperationKind::Annul, batch, services.fim.settings.reserves());
    try {
        Annulment annulment(env, services, batch, op);
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (shown.isDeleted(r))
                continue;
            const Record list = shown.read(r);
            if (list.at(batchField).number() != batch || list.at(state).number() != 1)
                continue;
            std::optional<MovedList> moved = annulment.annul(list.at(key).number());
            if (!moved)
                continue;
            showAnnulled(r, moved->from);
            result.lists.push_back(std::move(*moved));
        }
        result.receipt = annulment.receipt();
    } catch (...) {
        const RecoveryReport report = recoverAtOnce(op);
        for (const RecoveredList &l : report.lists) {
            for (qint64 r = 1; l.finished && r <= shown.recordCount(); ++r) {
                if (!shown.isDeleted(r) && shown.value(r, key).number() == l.source)
                    showAnnulled(r, l.source);
            }
        }
        throw;
    }
    op.finish();
    if (result.receipt)
        showReceipt(env, services.reports, *result.receipt);
    return result;
}

} // namespace remit
