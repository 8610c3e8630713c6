/*
 * Deletes working lists and copies confirmed ones back into working lists, and routes confirmation
 * and annulment to their own functions. A run first finishes pending work, then reads what it
 * needs into a plan, has the plan journaled, and only then changes rows from the journal's copy of
 * it. The recovery entry points, redoDeletion and redoCopy, call the same row-changing functions
 * with `fresh` false, so those must cope with rows already done. The deletion mark on the working
 * list's row links the two paths: it is set before the list's other rows change and lifted last,
 * so a marked row means unfinished work.
 */
#include "transfers/lists/list_life_cycle.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/positional_copy.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

// The state a freed list row ends in; redoDeletion also reads it as proof that the deletion ran to
// its end.
constexpr int DeletedList = 4;

// A missing field stops the operation here, so callers can use the result as an index without
// testing it for a negative value.
int field(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

// What other workstations (or this one before a crash) left unfinished is finished before a new
// operation on the lists begins, and the operator is told.
void recoverBeforehand(TransferEnv &env)
{
    const RecoveryReport report = recoverPending(env);
    tellOperator(env, report);
}

// A deletion from its plan: the working list marked deleted (first run), the amount rows and the
// transfers of the list freed, then the list freed and recalled. Every step may be taken twice.
void deleteFromPlan(ListTables &tables, ListOperation &op, const ListPlan &plan, bool fresh)
{
    RecordSource &v20 = tables.workingLists().source();
    // The mark goes on before anything is freed, because redoDeletion takes an unmarked row as
    // either untouched or finished. A redo finds the mark already there and skips this.
    if (fresh && plan.sourceRow) {
        v20.setDeleted(plan.sourceRow, true);
        op.step();
    }
    RecordSource &v21 = tables.workingTransfers().source();
    RecordSource &v25 = tables.workingAmounts().source();
    const int state = field(v21.schema(), V21::State), transferKey = field(v21.schema(), V21::Key);
    const int amountKey = field(v25.schema(), V25::Transfer), amountState = field(v25.schema(), V25::State);
    ListHold hold(tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts);
    // Freeing a transfer changes its state but not its list key, so a second run finds the same
    // transfers again and can reach amount rows the first run left.
    for (const qint64 t : rowsWithKey(v21, V21::List, plan.source)) {
        for (const qint64 a : rowsWithKey(v25, V25::Transfer, v21.value(t, transferKey).number())) {
            Record amount = v25.read(a);
            // Key and state change in one write. A freed amount row no longer carries the
            // transfer's key, so a repeated run picks up only the rows still to be freed.
            amount[amountKey] = Value(0);
            amount[amountState] = Value(1);
            v25.write(a, amount);
        }
        op.step();
        if (v21.value(t, state).number() != TransferState::Deleted)
            v21.setValue(t, state, Value(TransferState::Deleted));
        op.step();
    }
    hold.finish();
    if (plan.sourceRow) {
        // The state must be written before the mark is lifted. Stopped between the two, the row is
        // still marked and the redo repeats the work; the other way round, an unmarked row in its
        // old state would pass for a deletion that never began.
        v20.setValue(plan.sourceRow, field(v20.schema(), V20::State), Value(DeletedList));
        v20.setDeleted(plan.sourceRow, false);
        op.step();
    }
}

// A copy from its plan: the new working list appended with the deletion mark (unless the recovery
// found it), its transfers, then their amount rows, then the list recalled.
MovedList copyFromPlan(ListTables &tables, ListOperation &op, const ListPlan &plan, const Record &confirmed,
                       qint64 newList, bool fresh)
{
    RecordSource &working = tables.workingLists().source();
    const Schema &ws = working.schema();
    MovedList moved;
    moved.from = plan.source;
    moved.number = plan.number;
    // Zero means that no row of the new list exists yet. Otherwise only its key is needed, since
    // the transfers below are attached to it.
    if (!newList) {
        Record list = copyByPosition(confirmed, ws, CopyPositions::copyConfirmedList());
        // These fields replace what the positional copy brought over from the confirmed list.
        // Number, owner, creation time and state are also what redoCopy recognises the row by when
        // its key was not noted, so they must match the plan exactly.
        list[field(ws, V20::Batch)] = Value(0);
        list[field(ws, V20::Date)] = Value(plan.date);
        list[field(ws, V20::Number)] = Value(plan.number, 0);
        list[field(ws, V20::Owner)] = Value(plan.owner);
        list[field(ws, V20::Created)] = Value(plan.created);
        list[field(ws, V20::Stamp)] = Value(0);
        list[field(ws, V20::State)] = Value(0);
        newList = appendWorkingList(working, list, op, plan, moved);
    } else {
        moved.to = working.value(newList, field(ws, V20::Key)).number();
    }

    const Schema &ts = tables.workingTransfers().source().schema();
    const int tList = field(ts, V21::List), tEntered = field(ts, V21::Entered), tNumber = field(ts, V21::Number),
              tDoc = field(ts, V21::DocState), tState = field(ts, V21::State);
    ListHold hold(tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts);
    // The callback only shapes a row; copyBackTransfers decides which transfers are still missing.
    // It reads moved.to by reference, so the list's key has to be known before this call.
    copyBackTransfers(tables, hold, op, plan, moved, fresh, [&](const Record &source, const PlannedTransfer &t) {
        Record row = copyByPosition(source, ts, CopyPositions::copyConfirmedTransfer());
        row[tList] = Value(moved.to, 0);
        row[tEntered] = Value(plan.created);
        row[tNumber] = Value(t.number, 0);
        row[tDoc] = Value(0);
        row[tState] = Value(TransferState::Incomplete);
        return row;
    });
    hold.finish();
    // Recalling the list comes last because redoCopy takes an unmarked row as a complete copy and
    // leaves it alone.
    working.setDeleted(newList, false);
    op.step();
    return moved;
}

} // namespace

// Recovery runs before the chosen operation reads any list, so its plan is built on settled rows.
// A deletion returns an empty result, and an unknown mode does nothing at all, not even the
// recovery.
LifeCycleResult save_v20(TransferEnv &env, ListServices &services, int mode, double key)
{
    switch (mode) {
    case LifeCycle::Confirm: recoverBeforehand(env); return confirmLists(env, services, key, nullptr);
    case LifeCycle::Annul: recoverBeforehand(env); return annulLists(env, services, key);
    case LifeCycle::Delete:
        recoverBeforehand(env);
        deleteList(env, key);
        return {};
    default: return {};
    }
}

// Only a confirmation joins the given operation, and it skips the recovery because that operation
// is already under way. Other modes ignore `operation` and run as operations of their own.
LifeCycleResult save_v20(TransferEnv &env, ListServices &services, int mode, double key, ListOperation &operation)
{
    if (mode != LifeCycle::Confirm)
        return save_v20(env, services, mode, key);
    return confirmLists(env, services, key, &operation);
}

void deleteList(TransferEnv &env, double key)
{
    SelectGuard keepSelection(env.session);
    // The window may not be open, in which case there is nothing to hide. Otherwise each live row
    // with this key is marked in the cursor, apart from the table's own row handled below.
    if (WorkArea *window = env.session.find(QStringLiteral("ListSpis"))) {
        RecordSource &shown = window->source();
        const int k = window->fieldIndex(V20::Key);
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (!shown.isDeleted(r) && shown.value(r, k).number() == key)
                shown.setDeleted(r, true);
        }
    }
    ListOperation op(env, ListOperationKind::Delete, key, false);
    try {
        ListTables tables(env);
        RecordSource &v20 = tables.workingLists().source();
        ListPlan plan;
        plan.move = ListMove::Delete;
        plan.source = key;
        // With no row for the key this is 0: locking and waiting are skipped, but transfers and
        // amount rows that still belong to the key are freed all the same.
        plan.sourceRow = rowOfKey(v20, V20::Key, key);
        // Releases the row on every way out of the block, the early return included. It is
        // declared after `tables`, so it runs while the table is still open, and on an error it
        // has run before the catch block starts the recovery.
        struct Unlock {
            RecordSource &source;
            ~Unlock() { source.unlock(); }
        } unlock{v20};
        if (plan.sourceRow) {
            lockOrStop(v20, plan.sourceRow);
            plan.sourceNumber = v20.value(plan.sourceRow, field(v20.schema(), V20::Number)).number();
            // The first callback locks the row again and checks that it still holds this key,
            // since it may have changed while unlocked; the second gives the lock up. When the
            // answer is false, the operation ends with no plan made and no list, transfer or
            // amount row changed.
            const bool mine = op.waitForOtherPlans(
                ListMove::Delete, key, plan.sourceNumber,
                [&] {
                    lockOrStop(v20, plan.sourceRow);
                    return v20.value(plan.sourceRow, field(v20.schema(), V20::Key)).number() == key;
                },
                [&] { v20.unlock(); });
            if (!mine) {
                op.finish();
                return;
            }
        }
        // The plan has to be in the journal before the first row changes. The deletion then works
        // from the journal's copy, the same one a redo would read.
        const int index = op.plan(plan);
        op.step();
        deleteFromPlan(tables, op, op.journal().lists[size_t(index)], true);
        op.done(index);
        op.step();
    } catch (...) {
        // Recovery is tried while the operation is still at hand, then the original error goes on
        // to the caller; op.finish() below is not reached on this path.
        recoverAtOnce(op);
        throw;
    }
    op.finish();
}

// Decides from the list's row whether the deletion never began, stopped midway or was completed,
// and repeats it only in the middle case or when the plan names no row. `finished` stays false
// when nothing had been changed.
RecoveredList redoDeletion(ListOperation &operation, int list)
{
    const ListPlan &plan = operation.journal().lists[size_t(list)];
    ListTables tables(operation.env());
    RecoveredList outcome;
    outcome.move = ListMove::Delete;
    outcome.source = plan.source;
    RecordSource &v20 = tables.workingLists().source();
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{v20};
    if (plan.sourceRow) {
        // The record number comes from the journal, so it is compared with the table's size before
        // the row is read, and the key then confirms that the row is the planned list.
        if (plan.sourceRow > v20.recordCount()
            || v20.value(plan.sourceRow, field(v20.schema(), V20::Key)).number() != plan.source)
            throw XbaseError(XbaseError::TableCorrupt,
                             QStringLiteral("Working list %1 is not at record %2.")
                                 .arg(wholeNumber(plan.source))
                                 .arg(plan.sourceRow));
        lockOrStop(v20, plan.sourceRow);
        // For a planned number 12, an unmarked row with state 0 and number 12 gives finished =
        // false. State 4, or a different number such as 13, gives true.
        if (!v20.isDeleted(plan.sourceRow)) {
            const Record row = v20.read(plan.sourceRow);
            // Unmarked: never begun (the list as it was), or done (freed, and maybe reused since).
            outcome.finished = row.at(field(v20.schema(), V20::State)).number() == DeletedList
                || row.at(field(v20.schema(), V20::Number)).number() != plan.sourceNumber;
            return outcome;
        }
    }
    // Reached with the row still marked, or with no row planned. Steps already taken are passed
    // over or repeated with the same values.
    deleteFromPlan(tables, operation, plan, false);
    outcome.finished = true;
    return outcome;
}

std::optional<MovedList> copy_v20(TransferEnv &env, double key)
{
    recoverBeforehand(env);
    SelectGuard keepSelection(env.session);
    ListOperation op(env, ListOperationKind::Copy, key, false);
    std::optional<MovedList> moved;
    try {
        ListTables tables(env);
        RecordSource &working = tables.workingLists().source();
        RecordSource &lists = tables.lists().source();
        // If the highest working number is 17, the copy gets 18. Nothing is written yet, so the
        // return for an unknown key below leaves the tables as they were.
        const double number = highestWorkingNumber(working) + 1;
        const qint64 recno = rowOfKey(lists, V20::Key, key);
        if (recno == 0) {
            op.finish();
            return std::nullopt;
        }
        const Record confirmed = lists.read(recno);

        // What is copied is read before anything is written.
        ListPlan plan;
        plan.move = ListMove::Copy;
        plan.source = key;
        plan.sourceRow = recno;
        plan.sourceNumber = confirmed.at(field(lists.schema(), V20::Number)).number();
        plan.number = number;
        plan.date = env.today();
        plan.created = env.now();
        plan.owner = env.oapp.User_ID;
        // Has to be counted before the new row is appended: redoCopy passes it to the search for a
        // list row whose key never reached the journal.
        plan.rowsBefore = working.recordCount();
        RecordSource &transfers = tables.transfers().source();
        RecordSource &amounts = tables.amounts().source();
        const int confirmedKey = field(transfers.schema(), V21::Key);
        double running = 0;
        for (const qint64 t : rowsWithKey(transfers, V21::List, key)) {
            PlannedTransfer pt;
            pt.recno = t;
            pt.key = transfers.value(t, confirmedKey).number();
            // Numbers follow the order in which the rows are found, so three transfers get 1, 2
            // and 3 whatever their confirmed numbers were.
            pt.number = ++running;
            pt.shownNumber = pt.number;
            for (const qint64 a : rowsWithKey(amounts, V25::Transfer, pt.key)) {
                const AmountLine line = amountLineOf(amounts.read(a), amounts.schema(), a);
                // Rows that are not live stay out of the plan, so the planned lines are exactly
                // the rows to be written. copyBackTransfers relies on that when it resumes by
                // counting.
                if (line.live)
                    pt.amounts.push_back(line);
            }
            plan.transfers.push_back(std::move(pt));
        }
        const int index = op.plan(std::move(plan));
        op.step();
        // The plan was moved into the journal, so it is read from there from now on. Zero and true
        // say that no list row exists and that no transfer needs to be looked for.
        moved = copyFromPlan(tables, op, op.journal().lists[size_t(index)], confirmed, 0, true);
        op.done(index);
        op.step();
    } catch (...) {
        recoverAtOnce(op);
        throw;
    }
    op.finish();
    return moved;
}

// Finds the new list's row first, since everything depends on whether it was appended: no row
// means that nothing was copied, an unmarked row that the copy is complete, and a marked one that
// it must be continued.
RecoveredList redoCopy(ListOperation &operation, int list)
{
    const ListPlan &plan = operation.journal().lists[size_t(list)];
    ListTables tables(operation.env());
    RecoveredList outcome;
    outcome.move = ListMove::Copy;
    outcome.source = plan.source;
    outcome.number = plan.number;
    RecordSource &working = tables.workingLists().source();
    RecordSource &lists = tables.lists().source();
    const Schema &ws = working.schema();
    qint64 newList = 0;
    // The row keeps its deletion mark until the last step, so a search that passes over deleted
    // rows would miss an unfinished copy.
    if (const std::optional<double> key = operation.journal().listRows[size_t(list)])
        newList = rowOfKeyEvenDeleted(working, V20::Key, *key);
    // Covers a stop after the append but before the key was noted. The number alone could belong
    // to another list, so owner, state and creation time must agree too.
    if (!newList) {
        const int number = field(ws, V20::Number), owner = field(ws, V20::Owner), created = field(ws, V20::Created),
                  state = field(ws, V20::State);
        newList = findAppendedList(working, plan.rowsBefore, [&](const Record &r) {
            return r.at(number).number() == plan.number && r.at(owner).number() == plan.owner
                && r.at(state).number() == 0 && sameMoment(r.at(created).dateTime(), plan.created);
        });
    }
    if (!newList)
        return outcome; // nothing was written
    outcome.key = working.value(newList, field(ws, V20::Key)).number();
    outcome.finished = true;
    if (!working.isDeleted(newList))
        return outcome; // recalled: its last step was done
    // The range test comes first so that the key is not read from a record outside the table. A
    // different key means that the planned source is no longer there, and the copy is not
    // continued.
    if (plan.sourceRow < 1 || plan.sourceRow > lists.recordCount()
        || lists.value(plan.sourceRow, field(lists.schema(), V20::Key)).number() != plan.source)
        throw XbaseError(
            XbaseError::TableCorrupt,
            QStringLiteral("Confirmed list %1 is not at record %2.").arg(wholeNumber(plan.source)).arg(plan.sourceRow));
    copyFromPlan(tables, operation, plan, lists.read(plan.sourceRow), newList, false);
    return outcome;
}

// The answer needs both conditions on one visible list: a marked list totalling 0 beside an
// unmarked one totalling 100 gives false. Rows are read by record number, which leaves the
// window's position alone.
bool check_s20(TransferEnv &env)
{
    WorkArea &window = env.session.area(QStringLiteral("ListSpis"));
    if (window.eof())
        return false;
    const int mark = window.fieldIndex(V20::Marked), total = window.fieldIndex(V20::SumAmounts);
    for (const qint64 r : window.visibleRecnos()) {
        if (window.source().value(r, mark).number() > 0 && window.source().value(r, total).number() > 0)
            return true;
    }
    return false;
}

// Stores the list row with its deletion mark on and notes its key in the journal before any
// transfer is attached to it. Returns the record number and leaves the key in moved.to.
qint64 appendWorkingList(RecordSource &working, const Record &row, ListOperation &op, const ListPlan &plan,
                         MovedList &moved)
{
    const int key = field(working.schema(), V20::Key);
    auto *file = dynamic_cast<Table *>(&working);
    // A Table can append the row already marked, so it never shows as a live list. Other sources
    // get it appended first and marked straight after.
    const qint64 recno = file ? file->appendDeleted(row) : working.append(row);
    if (!file)
        working.setDeleted(recno, true);
    // The key is taken from the row as stored, not from the one passed in, because the transfers
    // must refer to the key the table really holds.
    moved.to = file ? file->appendedRow().at(key).number() : working.value(recno, key).number();
    op.listRow(plan.index, moved.to);
    op.step();
    return recno;
}

// Writes all missing transfers first, then the amount rows of each. A resumed run goes by counts:
// rows are appended in plan order, so those present are taken to be the first ones of the plan.
void copyBackTransfers(ListTables &tables, ListHold &hold, ListOperation &op, const ListPlan &plan, MovedList &moved,
                       bool fresh, const std::function<Record(const Record &confirmed, const PlannedTransfer &)> &rowOf)
{
    RecordSource &transfers = tables.transfers().source();
    RecordSource &workingTransfers = tables.workingTransfers().source();
    RecordSource &workingAmounts = tables.workingAmounts().source();
    const Schema &as = workingAmounts.schema();
    const int key = field(workingTransfers.schema(), V21::Key), confirmedKey = field(transfers.schema(), V21::Key);
    std::vector<double> keys;
    // With 5 transfers planned and 2 already present, the loop starts at index 2 and appends the
    // last three.
    const size_t present = fresh ? 0 : rowsWithKey(workingTransfers, V21::List, moved.to).size();
    for (size_t i = present; i < plan.transfers.size(); ++i) {
        const PlannedTransfer &t = plan.transfers[i];
        const Record confirmed = transfers.read(t.recno);
        // The plan holds record numbers, so the key is compared before the row is copied;
        // otherwise another transfer could end up in the list.
        if (confirmed.at(confirmedKey).number() != t.key)
            throw XbaseError(
                XbaseError::TableCorrupt,
                QStringLiteral("Confirmed transfer %1 is not at record %2.").arg(wholeNumber(t.key)).arg(t.recno));
        keys.push_back(appendNumbered(workingTransfers, rowOf(confirmed, t), key));
        op.step();
    }
    hold.finish(ListHold::WorkingTransfers);
    // After a resume `keys` holds only the newly appended transfers, 3 of 5 in the example above.
    // All are read again so that keys[i] belongs to plan.transfers[i], which needs the rows to
    // come back in the order they were appended.
    if (present > 0 || keys.size() != plan.transfers.size()) {
        keys.clear();
        for (const qint64 r : rowsWithKey(workingTransfers, V21::List, moved.to))
            keys.push_back(workingTransfers.value(r, key).number());
    }
    // Too few or too many transfers would pair amount rows with the wrong keys, so the run stops
    // before writing any.
    if (keys.size() != plan.transfers.size())
        throw XbaseError(XbaseError::TableCorrupt,
                         QStringLiteral("Working list %1 holds %2 of its %3 transfers.")
                             .arg(wholeNumber(moved.to))
                             .arg(keys.size())
                             .arg(plan.transfers.size()));
    for (size_t i = 0; i < plan.transfers.size(); ++i) {
        const std::vector<AmountLine> &lines = plan.transfers[i].amounts;
        const size_t there = fresh ? 0 : rowsWithKey(workingAmounts, V25::Transfer, keys[i]).size();
        for (size_t a = there; a < lines.size(); ++a)
            workingAmounts.append(amountRowOf(as, lines[a], keys[i]));
        op.step();
        // Filled for each planned transfer, including those an earlier run wrote, so the caller
        // gets the whole list.
        moved.transfers.push_back({plan.transfers[i].key, keys[i], plan.transfers[i].number});
    }
}

} // namespace remit
