/*
 * Carries out the commands of the window over the working lists. A command checks that it has a
 * current row where it needs one, asks through a dialog or a question, writes the working tables
 * and then brings the window's cursors and totals into line. Dialogs answer through private
 * variables, so the frame or context declared at the start must live until the last answer is
 * read. New rows are claimed with claimWorkingRow, existing ones are checked by shownRow and
 * written by writeLocked. The outcome tells the window whether something was done and where to go
 * next.
 */
#include "transfers/window/working_commands.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/lookups/coded_list_checks.h"
#include "core/lookups/lookup_table.h"
#include "core/money/transfer_message.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/addresses.h"
#include "transfers/amount_rows.h"
#include "transfers/dialogs/dialog_setup.h"
#include "transfers/dialogs/list_header_dialog.h"
#include "transfers/free_row_claim.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lookup_rows.h"
#include "transfers/payment_orders.h"
#include "transfers/printout/inform_pol.h"
#include "transfers/printout/prn_spis.h"
#include "transfers/recount.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/transfer_writes.h"
#include "transfers/window/working_dialogs.h"
#include "transfers/window/working_window.h"
#include "transfers/working_lists.h"

#include <array>
#include <optional>

namespace remit {

namespace {

const QString kCaution = QStringLiteral("ВНИМАНИЕ!");
// These three arrays and the units of a transfer's totals are used with the same index, in the
// order amount, fee, services, VAT; a change of order in one has to be made in the others.
const QString kTotals[4] = {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat};
const QString kTransferTotals[4] = {V21::Amount, V21::Fee, V21::Services, V21::Vat};
const char *const kAmountVariables[4] = {"pr05", "pr06", "pr07", "pr08"};

// The variables the dialogs leave, read safely.
Value variable(const Vars &vars, const char *name)
{
    const Variable *v = vars.find(QString::fromLatin1(name));
    return v ? v->value : Value();
}
double numberOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.isNumeric() ? v.number() : 0;
}
QString textOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.isText() ? v.text() : QString();
}
bool flagOf(const Vars &vars, const char *name)
{
    const Value v = variable(vars, name);
    return v.type() == Value::Type::Logical && v.logical();
}
// Amounts are compared and added as whole ten-thousandths: 12.34 becomes 123400. A currency value
// gives its units directly, other numbers are converted to currency first.
qint64 unitsOf(const Value &v)
{
    return v.type() == Value::Type::Currency ? v.currencyUnits()
                                             : Value::currencyFromDouble(v.number()).currencyUnits();
}

// The four amounts of the dialog (pr05 ... pr08) in ten-thousandths.
std::array<qint64, 4> dialogAmounts(const Vars &vars)
{
    std::array<qint64, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[size_t(i)] = unitsOf(variable(vars, kAmountVariables[i]));
    return a;
}

// Adds `count` transfers and these amounts to the totals of a ListSpis row.
void addToList(WorkArea &lists, qint64 recno, int count, const std::array<qint64, 4> &amounts)
{
    RecordSource &rows = lists.source();
    const Schema &schema = rows.schema();
    const int countField = schema.indexOf(V20::Count);
    rows.setValue(recno, countField,
                  fitToField(schema.at(countField), Value(rows.value(recno, countField).number() + count, 0)));
    for (int i = 0; i < 4; ++i) {
        const int f = schema.indexOf(kTotals[i]);
        // The sum is made in whole units to keep binary rounding out of it: 100.10 plus 5.05 is
        // 1001000 + 50500 = 1051500, stored as 105.15.
        const qint64 now = unitsOf(rows.value(recno, f)) + amounts[size_t(i)];
        rows.setValue(recno, f, fitToField(schema.at(f), Value(double(now) / 10000.0, 2)));
    }
}

// A row changed field by field under its record lock, retried for the session's lock time; a lock
// another writer keeps stops the command through the error handler.
void writeLocked(RecordSource &source, qint64 recno, const QList<std::pair<int, Value>> &values)
{
    // Nothing is written before the lock is held, so a refused lock leaves the row as it was.
    if (!source.lockRecord(recno))
        throw XbaseError(XbaseError::RecordInUseByAnother,
                         QStringLiteral("Record is in use by another user (%1, %2).").arg(source.name()).arg(recno));
    // The destructor releases the lock on the way out, also when one of the writes below throws.
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{source};
    const Schema &schema = source.schema();
    for (const auto &[field, value] : values)
        source.setValue(recno, field, fitToField(schema.at(field), value));
}

// The row of a working table that still holds what the window shows under this key: a key of a
// freed row is kept by whoever claims it next, so the row is checked before it is written.
qint64 shownRow(RecordSource &source, const QString &keyField, double key,
                const std::function<bool(const Record &)> &stillShown, const QString &what)
{
    // Three cases stop the command: the key is not found, its row is deleted, or the row no longer
    // passes the caller's test. The exception comes before the caller has a record number to write
    // to.
    const qint64 recno = rowOfKey(source, keyField, key);
    if (recno == 0 || source.isDeleted(recno) || !stillShown(source.read(recno)))
        throw XbaseError(XbaseError::RecordOutOfRange,
                         QStringLiteral("%1 %2 is no longer in %3; reload the window.")
                             .arg(what)
                             .arg(wholeNumber(key))
                             .arg(source.name()));
    return recno;
}

// The next current row once `recno` leaves an area: the one after it in the area's order, else
// the one before, else none.
qint64 neighbourOf(WorkArea &area, qint64 recno)
{
    // With rows 4, 7 and 9 in this order, leaving 7 gives 9, leaving 9 gives 7, and leaving a sole
    // row gives 0. The row must still be visible when this is asked; one that is not found gives 0
    // as well.
    const std::vector<qint64> rows = area.visibleRecnos();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] != recno)
            continue;
        if (i + 1 < rows.size())
            return rows[i + 1];
        return i > 0 ? rows[i - 1] : 0;
    }
    return 0;
}

// Takes the result of neighbourOf, where 0 means that no neighbour is left.
void goOrTop(WorkArea &area, qint64 recno)
{
    if (recno > 0)
        area.go(recno);
    else
        area.goTop();
}

QString stateName(LookupRows &lookups, const char *cursor, double code)
{
    return lookups.value(QString::fromLatin1(cursor), code, QStringLiteral("name")).text().trimmed();
}

// A transfer row of v21_ as ListPer shows it right after a dialog: its fields, the names of its
// states, the dialog's four amounts, its texts still empty.
Record shownTransfer(LookupRows &lookups, const Record &row, const Schema &in, const Schema &out,
                     const std::array<qint64, 4> &amounts)
{
    // Fields are matched by name and laid out in the order of `out`, so the table and the cursor
    // may differ in layout; a field the table lacks becomes blank.
    Record shown;
    for (const Field &f : out) {
        const int from = in.indexOf(f.name);
        shown << (from >= 0 ? fitToField(f, row.at(from)) : blankOf(f));
    }
    // Overwrites a copied field, and quietly passes over one the cursor does not have.
    const auto put = [&](const QString &field, const Value &v) {
        const int i = out.indexOf(field);
        if (i >= 0)
            shown[i] = fitToField(out.at(i), v);
    };
    put(QStringLiteral("V21__41"),
        Value(stateName(lookups, "ListSostDoc", row.at(in.indexOf(V21::DocState)).number())));
    put(QStringLiteral("V21__42"), Value(stateName(lookups, "ListSostPer", row.at(in.indexOf(V21::State)).number())));
    // Set after the copying, so the dialog's amounts replace whatever the fields held until then.
    for (int i = 0; i < 4; ++i)
        put(kTransferTotals[i], Value::currency(amounts[size_t(i)]));
    return shown;
}

// A null key matches nothing, not even a sought key of 0.
bool sameKey(const Value &v, double key)
{
    return !v.isNull() && v.number() == key;
}

} // namespace

WorkingOutcome WorkingCommands::run(const WorkingCommand &command)
{
    // A kind without a case here changes nothing and gives the default outcome; copying a list,
    // printing and importing have their own entry points.
    switch (command.kind) {
    case WorkingCommand::AddNew: return AddNew();
    case WorkingCommand::Edit: return Edit();
    case WorkingCommand::Delete: return Delete();
    case WorkingCommand::AddPer: return AddPer();
    case WorkingCommand::EditPer: return EditPer(command.mode);
    case WorkingCommand::DelPer: return DelPer();
    default: return {};
    }
}

WorkingOutcome WorkingCommands::AddNew()
{
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    // The variables must be declared before they are filled below, and they last until the method
    // returns, which covers the dialog and the building of the row.
    PrivateFrame variables(env.vars, listHeaderVariables());
    // The current list, if there is one, is handed over as the model for the new header; in an
    // empty window a null pointer goes instead.
    std::optional<ContextList> from;
    if (m_window.hasList())
        from = ContextList::fromRow(lists.record(), lists.schema());
    setListHeaderVariables(env, from ? &*from : nullptr, false);
    if (!m_dialogs.editList(QStringLiteral("ADD")))
        return {WorkingOutcome::Cancelled};

    const Vars &v = env.vars;
    LookupTable v20(env.access(), TransferTable::WorkingLists);
    RecordSource &source = v20.source();
    // State 0 is what marks the row as taken: the test for free rows below accepts only 1 and 4,
    // so the next claim passes this row by.
    const Record row = newRow(source.schema(),
                              {{V20::Batch, Value(0)},
                               {V20::Date, Value(env.today())},
                               {V20::Number, Value(m_window.MaxNumSpis, 0)},
                               {V20::Owner, Value(double(env.oapp.User_ID), 0)},
                               {V20::Created, Value(env.now())},
                               {V20::Zero07, Value(0)},
                               {V20::Sender, Value(numberOf(v, "pr04"), 0)},
                               {V20::Currency, Value(numberOf(v, "pr07"), 0)},
                               {V20::Account, Value(numberOf(v, "pr06"), 0)},
                               {V20::FeeCurrency, Value(numberOf(v, "pr11"), 0)},
                               {V20::FeeAccount, Value(numberOf(v, "pr10"), 0)},
                               {V20::ControlDigit, Value(textOf(v, "mkontrlraz"))},
                               {V20::Stamp, Value(0)},
                               {V20::Contract, Value(flagOf(v, "pr_04") ? QStringLiteral("1") : QStringLiteral("0"))},
                               {V20::State, Value(0)}});
    // A list row is free once paid (1) or deleted (4).
    const qint64 recno = claimWorkingRow(
        source, V20::State, [](double state) { return state == 1 || state == 4; }, row);
    LookupRows lookups(env.session);
    // The shown row is built from the stored record and not from `row`, because the key belongs to
    // the claimed record.
    lists.append(listRowAsShown(lookups, source.read(recno), source.schema(), lists.schema()));
    // Loads the pane for the list just appended, which from here on is the current one.
    m_window.GetPer();
    // Raised only after the row is written, so a cancelled dialog or a failed claim uses up no
    // number.
    m_window.MaxNumSpis += 1;
    return {WorkingOutcome::Done, WorkingOutcome::Lists};
}

WorkingOutcome WorkingCommands::Edit()
{
    if (!m_window.hasList())
        return {};
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    PrivateFrame variables(env.vars, listHeaderVariables());
    // Taken before the dialog opens; its key identifies the row to write afterwards.
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    setListHeaderVariables(env, &list, true);
    if (!m_dialogs.editList(QStringLiteral("EDIT")))
        return {WorkingOutcome::Cancelled};

    const Vars &v = env.vars;
    // An answer that is not a date is stored as an empty date.
    const Value date = variable(v, "pr02");
    const QList<std::pair<QString, Value>> header = {
        // The list leaves any batch it came with.
        {V20::Batch, Value(0)},
        {V20::Date, date.type() == Value::Type::Date ? date : Value(QDate())},
        {V20::Owner, Value(double(env.oapp.User_ID), 0)},
        {V20::Sender, Value(numberOf(v, "pr04"), 0)},
        {V20::Currency, Value(numberOf(v, "pr07"), 0)},
        {V20::Account, Value(numberOf(v, "pr06"), 0)},
        {V20::FeeCurrency, Value(numberOf(v, "pr11"), 0)},
        {V20::FeeAccount, Value(numberOf(v, "pr10"), 0)},
        {V20::ControlDigit, Value(textOf(v, "mkontrlraz"))},
        {V20::Contract, Value(flagOf(v, "pr_04") ? QStringLiteral("1") : QStringLiteral("0"))},
    };
    LookupTable v20(env.access(), TransferTable::WorkingLists);
    RecordSource &source = v20.source();
    const Schema &schema = source.schema();
    const double owner = env.oapp.User_ID;
    // The list must still be in state 0 and belong to this user. If it was closed or has passed to
    // someone else since the window was loaded, the edit stops before anything is written.
    const qint64 recno = shownRow(
        source, V20::Key, list.key,
        [&](const Record &r) {
            return r.at(schema.indexOf(V20::State)).number() == 0 && r.at(schema.indexOf(V20::Owner)).number() == owner;
        },
        QStringLiteral("The working list"));
    // The names are turned into positions of the table's own schema, which is what writeLocked
    // expects; the cursor below is addressed by name, since its layout differs.
    QList<std::pair<int, Value>> values;
    for (const auto &[field, value] : header)
        values << std::pair{schema.indexOf(field), value};
    writeLocked(source, recno, values);

    // The cursor's row takes the same, with the codes shown beside; the totals and the mark stay.
    LookupRows lookups(env.session);
    // Built from the record as read after the write, so the cursor shows the values as the table's
    // fields hold them.
    const Record shown = listRowAsShown(lookups, source.read(recno), schema, lists.schema());
    for (const auto &[field, value] : header)
        lists.replace(field, shown.at(lists.fieldIndex(field)));
    for (const QString &field : {V20::AccountNumber, V20::CurrencyCode, V20::Taxpayer, V20::FeeCurrencyCode})
        lists.replace(field, shown.at(lists.fieldIndex(field)));
    // The currencies may have changed: the pane is read again at once.
    m_window.GetPer();
    return {WorkingOutcome::Done, WorkingOutcome::Lists};
}

WorkingOutcome WorkingCommands::Delete()
{
    if (!m_window.hasList())
        return {};
    TransferEnv &env = m_window.env();
    if (!env.prompter.askYesNo(QStringLiteral("Удалить список?"), kCaution))
        return {WorkingOutcome::Cancelled};
    WorkArea &lists = m_window.lists();
    // Chosen while the list is still in the area; once it is gone, its place in the order can no
    // longer be found.
    const qint64 next = neighbourOf(lists, lists.recno());
    ListServices services{m_reports, fimLinkOf(env)};
    save_v20(env, services, LifeCycle::Delete, m_window.listKey());
    goOrTop(lists, next);
    // The pane still holds the transfers of the deleted list until it is loaded for the list that
    // is current now.
    m_window.GetPer();
    return {WorkingOutcome::Done, WorkingOutcome::Lists};
}

WorkingOutcome WorkingCommands::AddPer()
{
    if (!m_window.hasList())
        return {};
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    WorkArea &transfers = m_window.transfers();
    LookupRows lookups(env.session);
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    // The current transfer, when there is one, goes into the context of the new one; an empty pane
    // passes a null pointer.
    std::optional<ContextTransfer> current;
    if (m_window.hasTransfer())
        current = ContextTransfer::fromRow(transfers.record(), transfers.schema());
    TransferContext context(env.vars);
    // recipientAddress assigns pr32_ and leaves its declaration to the caller. Like the context,
    // it has to outlive the whole loop.
    PrivateFrame returned(env.vars, {QStringLiteral("pr32_")});
    if (!setAddingContext(env, lookups, list, current ? &*current : nullptr))
        return {WorkingOutcome::Refused};

    // Remembered by number, so the totals go to the list the command started on.
    const qint64 listRow = lists.recno();
    WorkingOutcome outcome{WorkingOutcome::Cancelled};
    // The dialog opens again after each stored transfer until it is not accepted. The first round
    // uses the context as set above, later ones are prepared by nextNewTransfer. Cancelling at
    // once returns Cancelled; accepting three and then cancelling returns Done, because the
    // outcome was set by the stored ones.
    for (bool first = true;; first = false) {
        if (!first)
            nextNewTransfer(env, lookups);
        if (!m_dialogs.editTransfer(QStringLiteral("ADD")))
            break;
        const QDateTime entered = env.now();
        // A new transfer has no address row of its own yet, so the search for an organisation
        // starts from 0.
        const double address = recipientAddress(env, 0);
        const std::array<qint64, 4> amounts = dialogAmounts(env.vars);

        LookupTable v21(env.access(), TransferTable::WorkingTransfers);
        RecordSource &source = v21.source();
        QMap<QString, Value> fields = {{V21::List, Value(list.key, 0)},
                                       {V21::Entered, Value(entered)},
                                       {V21::DocState, Value(0)},
                                       {V21::State, Value(TransferState::Ready)}};
        // The number comes from the window's counter and not from the dialog; the counter moves on
        // only after the row is stored.
        for (const auto &[field, value] : dialogFields(env.vars, m_window.MaxNumPer, address))
            fields.insert(field, value);
        // A transfer row is free once moved (2) or deleted (3).
        const qint64 recno = claimWorkingRow(
            source, V21::State, [](double state) { return state == 2 || state == 3; }, newRow(source.schema(), fields));
        // Read back for the key: a reused row has one already, and the amount rows need it.
        const Record stored = source.read(recno);
        const double key = stored.at(source.schema().indexOf(V21::Key)).number();
        // Makes the new transfer the current row of the pane, which is the row inform_pol finds
        // when ListPer is selected below.
        transfers.append(shownTransfer(lookups, stored, source.schema(), transfers.schema(), amounts));
        write_v25(env, key);
        // The list's totals are moved by this one transfer instead of being summed again from the
        // tables.
        addToList(lists, listRow, 1, amounts);
        m_window.MaxNumPer += 1;
        m_lastTransfer = key;
        {
            // inform_pol works on the selected area, so ListPer is selected for the call and the
            // guard then restores the earlier selection.
            SelectGuard keep(env.session);
            env.session.select(transfers.alias());
            inform_pol(env, 1);
        }
        m_window.GetPerItog();
        outcome = {WorkingOutcome::Done, WorkingOutcome::Stay};
        // Optional hook, called once the row and the totals are up to date, so the window can show
        // the transfer before the dialog opens again.
        if (refresh)
            refresh();
    }
    return outcome;
}

WorkingOutcome WorkingCommands::EditPer(int mode)
{
    if (!m_window.hasTransfer())
        return {};
    // Modes 1 and 3 change the message or the category throughout the list. Mode 2 copies the
    // current transfer, and other values edit it.
    if (mode == 1 || mode == 3)
        return wholeList(mode);
    return editTransfer(mode);
}

WorkingOutcome WorkingCommands::editTransfer(int mode)
{
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    WorkArea &transfers = m_window.transfers();
    LookupRows lookups(env.session);
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    // A snapshot from before the dialog: its key finds the stored row, and its totals are what the
    // new amounts are compared with.
    const ContextTransfer transfer = ContextTransfer::fromRow(transfers.record(), transfers.schema());
    TransferContext context(env.vars);
    PrivateFrame returned(env.vars, {QStringLiteral("pr32_")});
    if (!setEditingContext(env, lookups, list, transfer))
        return {WorkingOutcome::Refused};
    if (!m_dialogs.editTransfer(mode == 2 ? QStringLiteral("COPY") : QStringLiteral("EDIT")))
        return {WorkingOutcome::Cancelled};

    const Vars &v = env.vars;
    const double number = numberOf(v, "pr04");
    // Keeps the counter above the numbers in use: with the counter at 8, number 8 moves it to 9,
    // number 20 moves it to 21, and number 5 leaves it at 8.
    if (number >= m_window.MaxNumPer)
        m_window.MaxNumPer = number + 1;
    const std::array<qint64, 4> amounts = dialogAmounts(v);
    const double base = flagOf(v, "pr16") ? baseAddress(lookups, transfer, numberOf(v, "pr35")) : 0;
    LookupTable v21(env.access(), TransferTable::WorkingTransfers);
    RecordSource &source = v21.source();
    const Schema &schema = source.schema();

    if (mode == 2) {
        const double key = copyTransfer(env, lookups, transfer);
        const double receiving = numberOf(v, "pr00");
        m_lastTransfer = key;
        const int keyField = lists.fieldIndex(V20::Key);
        // The receiving list may be another one than the current list. Its totals are moved if the
        // window shows it; otherwise there is no row to update.
        for (const qint64 r : lists.visibleRecnos()) {
            if (sameKey(lists.source().value(r, keyField), receiving))
                addToList(lists, r, 1, amounts);
        }
        m_window.GetPer();
        // The copy is in the pane only when the current list received it; otherwise the transfer
        // it was made from becomes current again.
        if (!m_window.goToTransfer(key))
            m_window.goToTransfer(transfer.key);
        return {WorkingOutcome::Done, WorkingOutcome::Transfers};
    }

    // The row must still belong to this list and have a state of at most 1. A moved (2) or deleted
    // (3) row is free and may already be someone else's under the same key.
    const qint64 recno = shownRow(
        source, V21::Key, transfer.key,
        [&](const Record &r) {
            return sameKey(r.at(schema.indexOf(V21::List)), list.key) && r.at(schema.indexOf(V21::State)).number() <= 1;
        },
        QStringLiteral("The working transfer"));
    // Edit: the list's sums move by what the dialog changed; the count stays.
    std::array<qint64, 4> difference{};
    // If the amount went from 100.00 to 120.00, the difference is 200000 units and the list grows
    // by 20.00; an unchanged amount gives 0.
    for (int i = 0; i < 4; ++i)
        difference[size_t(i)] = amounts[size_t(i)] - transfer.totals.units[i];
    addToList(lists, lists.recno(), 0, difference);
    // Has to come before dialogFields, which stores the key of this address row.
    const double address = recipientAddress(env, base);
    QList<std::pair<QString, Value>> fields = dialogFields(v, number, address);
    // The list and the state are not decided by the dialog, so they are added to its fields here;
    // the edit puts the transfer back to ready.
    fields.prepend({V21::List, Value(list.key, 0)});
    fields.append({V21::State, Value(TransferState::Ready)});
    QList<std::pair<int, Value>> values;
    for (const auto &[field, value] : fields)
        values << std::pair{schema.indexOf(field), value};
    writeLocked(source, recno, values);

    const Record shown = shownTransfer(lookups, source.read(recno), schema, transfers.schema(), amounts);
    // The values come from `shown`, where they are already fitted to the cursor's own fields.
    for (const auto &[field, value] : fields)
        transfers.replace(field, shown.at(transfers.fieldIndex(field)));
    // These are not among the fields written to the table: the name of the state is looked up and
    // the amounts come from the dialog.
    for (const QString &field : {QStringLiteral("V21__42"), V21::Amount, V21::Fee, V21::Services, V21::Vat})
        transfers.replace(field, shown.at(transfers.fieldIndex(field)));
    // The amount rows are written under the unchanged key of the transfer.
    write_v25(env, transfer.key);
    m_lastTransfer = transfer.key;
    {
        SelectGuard keep(env.session);
        env.session.select(transfers.alias());
        inform_pol(env, 1);
    }
    m_window.GetPerItog();
    return {WorkingOutcome::Done, WorkingOutcome::Transfers};
}

// One transfer is opened in the dialog, and its category (mode 3) or its text, note and word count
// (mode 1) go to the live transfers of the list. The tables are written first, the pane gets the
// same change, and then the list's charges are recounted.
WorkingOutcome WorkingCommands::wholeList(int mode)
{
    TransferEnv &env = m_window.env();
    WorkArea &lists = m_window.lists();
    WorkArea &transfers = m_window.transfers();
    LookupRows lookups(env.session);
    const ContextList list = ContextList::fromRow(lists.record(), lists.schema());
    const ContextTransfer transfer = ContextTransfer::fromRow(transfers.record(), transfers.schema());
    {
        // The block ends the context, and with it the dialog's variables, before the recount
        // starts.
        TransferContext context(env.vars);
        if (!setEditingContext(env, lookups, list, transfer))
            return {WorkingOutcome::Refused};
        if (!m_dialogs.editTransfer(mode == 3 ? QStringLiteral("KATEG") : QStringLiteral("MESS")))
            return {WorkingOutcome::Cancelled};
        const Vars &v = env.vars;
        const double number = numberOf(v, "pr04");
        if (number >= m_window.MaxNumPer)
            m_window.MaxNumPer = number + 1;
        const double category = numberOf(v, "pr10");
        const QString text = textOf(v, "pr17"), note = textOf(v, "pr17_");
        const double words = numberOf(v, "pr18");
        const TableAccess access = env.access();
        // Holds `access` by reference, as `change` holds the values around it, so neither may be
        // used outside this block.
        const PaymentCodeTest isPaymentCode = [&access](const QString &code) { return find_kp(access, code); };
        // Each message is changed starting from its own old text, so transfers with different
        // messages do not all end up with the same one.
        const auto change = [&](const Value &message) {
            return Value(mess_change(message.text(), text, note, isPaymentCode));
        };

        // The list's live transfers, row by row, each under its lock.
        LookupTable v21(access, TransferTable::WorkingTransfers);
        RecordSource &source = v21.source();
        const Schema &schema = source.schema();
        const int state = schema.indexOf(V21::State), categoryField = schema.indexOf(V21::Category),
                  messageField = schema.indexOf(V21::Message), wordsField = schema.indexOf(V21::Words);
        for (const qint64 r : rowsWithKey(source, V21::List, list.key)) {
            // Rows that were moved or deleted can still carry this list's key; they are free for
            // reuse and must not be touched.
            if (source.value(r, state).number() > 1)
                continue;
            if (mode == 3)
                writeLocked(source, r, {{categoryField, Value(category, 0)}});
            else
                writeLocked(source, r,
                            {{messageField, change(source.value(r, messageField))}, {wordsField, Value(words, 0)}});
        }
        // The pane is changed by record number, without a reload and without moving its current
        // row. The message starts from the cursor's own copy and goes through the same function as
        // the stored one.
        RecordSource &shown = transfers.source();
        const Schema &shownSchema = shown.schema();
        for (const qint64 r : transfers.visibleRecnos()) {
            if (mode == 3) {
                shown.setValue(r, shownSchema.indexOf(V21::Category),
                               fitToField(shownSchema.at(shownSchema.indexOf(V21::Category)), Value(category, 0)));
            } else {
                const int m = shownSchema.indexOf(V21::Message), w = shownSchema.indexOf(V21::Words);
                shown.setValue(r, m, fitToField(shownSchema.at(m), change(shown.value(r, m))));
                shown.setValue(r, w, fitToField(shownSchema.at(w), Value(words, 0)));
            }
        }
    }

    // The recount of the current list alone, whatever else is marked; the list's mark comes back.
    const int flag = lists.fieldIndex(V20::Marked);
    // Saved because the recount goes by this field; 1 selects the list whether or not the user had
    // marked it.
    const Value mark = lists.value(flag);
    lists.replace(flag, Value(1));
    // Runs after the rows are written, so the new category or message is already in the table.
    recount_tarif(env, 1);
    lists.replace(flag, mark);
    m_window.GetPer();
    // The reload makes the first transfer current, so the one the user was on is found again by
    // its key.
    m_window.goToTransfer(transfer.key);
    return {WorkingOutcome::Done, WorkingOutcome::Lists};
}

WorkingOutcome WorkingCommands::DelPer()
{
    if (!m_window.hasTransfer())
        return {};
    TransferEnv &env = m_window.env();
    if (!env.prompter.askYesNo(QStringLiteral("Аннулировать перевод?"), kCaution))
        return {WorkingOutcome::Cancelled};
    WorkArea &lists = m_window.lists();
    WorkArea &transfers = m_window.transfers();
    const ContextTransfer transfer = ContextTransfer::fromRow(transfers.record(), transfers.schema());
    const double listKey = m_window.listKey();

    LookupTable v21(env.access(), TransferTable::WorkingTransfers);
    RecordSource &source = v21.source();
    const Schema &schema = source.schema();
    // Checked before any total or row is changed, so a transfer that was moved or deleted
    // meanwhile stops the command with everything as it was.
    const qint64 recno = shownRow(
        source, V21::Key, transfer.key,
        [&](const Record &r) {
            return sameKey(r.at(schema.indexOf(V21::List)), listKey) && r.at(schema.indexOf(V21::State)).number() <= 1;
        },
        QStringLiteral("The working transfer"));
    std::array<qint64, 4> minus{};
    // The snapshot's amounts are taken off with the sign turned: 150.00 becomes -1500000 units,
    // and the count goes down by 1.
    for (int i = 0; i < 4; ++i)
        minus[size_t(i)] = -transfer.totals.units[i];
    addToList(lists, lists.recno(), -1, minus);
    // The record stays in the table; its new state is what offers it to the next claim.
    writeLocked(source, recno, {{schema.indexOf(V21::State), Value(TransferState::Deleted)}});
    LookupTable v25(env.access(), TransferTable::WorkingAmounts);
    RecordSource &amounts = v25.source();
    const AmountFields a(amounts.schema());
    // The amount rows are cut loose from the transfer. Its key stays with the freed row, so rows
    // still pointing to it would turn up under the next transfer that takes that row.
    for (const qint64 r : rowsWithKey(amounts, V25::Transfer, transfer.key))
        writeLocked(amounts, r, {{a.transfer, Value(0)}, {a.state, Value(1)}});

    // Asked before deleteRecord, while the row still has a place in the order.
    const qint64 next = neighbourOf(transfers, transfers.recno());
    transfers.deleteRecord();
    goOrTop(transfers, next);
    // The current list's totals follow the pane.
    m_window.GetPerItog();
    return {WorkingOutcome::Done, m_window.hasTransfer() ? WorkingOutcome::Lists : WorkingOutcome::Transfers};
}

WorkingOutcome WorkingCommands::NewCopy()
{
    TransferEnv &env = m_window.env();
    double found = 0;
    {
        // These variables serve the dialog alone and are gone before the copying starts; only the
        // key it returned is kept.
        PrivateFrame variables(env.vars, {QStringLiteral("pr01"), QStringLiteral("pr02")});
        variables.set(QStringLiteral("pr01"), Value(0));
        variables.set(QStringLiteral("pr02"), Value(env.today()));
        LookupTable confirmed(env.access(), TransferTable::Lists);
        found = m_dialogs.copyList();
    }
    // A key of 0 means that no list was chosen.
    if (found == 0)
        return {WorkingOutcome::Cancelled};
    const std::optional<MovedList> copy = copy_v20(env, found);
    // Runs also when copy_v20 returns nothing, so the window shows the tables as they are now.
    m_window.ReLoad();
    // The reload has loaded the transfers of the first list; once the copy is made current, the
    // pane must be loaded again for it.
    if (copy && m_window.goToList(copy->to))
        m_window.GetPer();
    return {WorkingOutcome::Done, WorkingOutcome::Lists};
}

WorkingOutcome WorkingCommands::PReport()
{
    if (!m_window.hasTransfer())
        return {};
    TransferEnv &env = m_window.env();
    // prn_spis takes its rows from the selected area, so ListPer is selected for the printout and
    // the earlier selection comes back on return.
    SelectGuard keep(env.session);
    env.session.select(m_window.transfers().alias());
    prn_spis(env, m_reports, 0);
    return {WorkingOutcome::Done};
}

WorkingOutcome WorkingCommands::Imprt()
{
    // The import is a function set from outside; without one the command does nothing and gives
    // the default outcome.
    if (!importer)
        return {};
    importer();
    return {WorkingOutcome::Done};
}

} // namespace remit
