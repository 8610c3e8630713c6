// Confirmation: the marked working lists of a payment move into the confirmed tables, numbered.

#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_write402.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/positional_copy.h"
#include "transfers/receipt/kvit.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

// Where the fields of the tables stand, found once for the operation.
struct Fields {
    int key, state, batch, date, number, created, digit;          // v20_
    int confirmedKey;                                             // v20
    int transferKey, transferList, transferNumber, transferState; // v21_
    int confirmedTransferKey, confirmedTransferList;              // v21
    int amountKey, amountState;                                   // v25_
    int s21State;

    explicit Fields(const ListTables &t, const WorkCursors &work)
    {
        const Schema &w = t.workingLists().source().schema();
        key = w.indexOf(V20::Key), state = w.indexOf(V20::State), batch = w.indexOf(V20::Batch),
        date = w.indexOf(V20::Date), number = w.indexOf(V20::Number), created = w.indexOf(V20::Created),
        digit = w.indexOf(V20::ControlDigit);
        confirmedKey = t.lists().field(V20::Key);
        const Schema &wt = t.workingTransfers().source().schema();
        transferKey = wt.indexOf(V21::Key), transferList = wt.indexOf(V21::List),
        transferNumber = wt.indexOf(V21::Number), transferState = wt.indexOf(V21::State);
        confirmedTransferKey = t.transfers().field(V21::Key);
        confirmedTransferList = t.transfers().field(V21::List);
        amountKey = t.workingAmounts().field(V25::Transfer);
        amountState = t.workingAmounts().field(V25::State);
        s21State = work.s21().fieldIndex(V21::State);
        for (const int f : {key, state, batch, date, number, created, digit, transferKey, transferList, transferNumber,
                            transferState, s21State})
            if (f < 0)
                throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("The transfer tables lack their fields."));
    }
};

class Confirmation {
public:
    Confirmation(TransferEnv &env, ListServices &services, double batch)
        : m_env(env), m_services(services), m_batch(batch), m_tables(env), m_work(env, m_tables), m_numbers(env),
          m_f(m_tables, m_work)
    {
        m_digit = env.vars.value(QStringLiteral("mkontrlraz")).text().trimmed();
        m_numbers.hold();
    }

    // One list of the window: its working row locked and looked at again, numbered and copied into
    // v20, its transfers moved, its amounts reserved. Nothing when it has vanished or is no longer
    // a working list: another workstation has moved it meanwhile.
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
        Record row = working.read(recno);
        if (working.isDeleted(recno) || row.at(m_f.key).number() != key || row.at(m_f.state).number() != 0)
            return std::nullopt;

        MovedList moved;
        moved.from = key;
        moved.number = m_numbers.nextList();
        row[m_f.state] = Value(1);
        row[m_f.batch] = Value(m_batch, 0);
        row[m_f.date] = Value(m_env.today());
        row[m_f.number] = Value(moved.number, 0);
        row[m_f.created] = Value(m_env.now());
        row[m_f.digit] = Value(m_digit);
        working.write(recno, row);

        RecordSource &lists = m_tables.lists().source();
        const qint64 confirmed = lists.append(copyByPosition(row, lists.schema(), CopyPositions::confirmList()));
        moved.to = lists.value(confirmed, m_f.confirmedKey).number();
        moveTransfers(moved);
        unlock.source.unlock();

        if (m_services.fim.settings.reserves()) {
            // write402 keeps the count of its messages in the confirmed row, which must be current.
            WorkArea &area = m_tables.lists().area();
            area.go(confirmed);
            EvalContext context = m_env.evalContext();
            write402(m_services.fim, context, area, wholeNumber(moved.to), wholeNumber(m_batch), m_env.today());
        }
        return moved;
    }

    std::optional<Receipt> receipt() { return kvit(m_env, m_services.reports, 0); }

private:
    // The list's transfers in state 0 or 1, in the order of their tag, each numbered, copied into v21
    // and s21, its live amount rows summed into v25 and copied into s25, then freed with it. The
    // four tables are held for the list's time.
    void moveTransfers(MovedList &moved)
    {
        ListHold hold(m_tables);
        RecordSource &working = m_tables.workingTransfers().source();
        RecordSource &amounts = m_tables.workingAmounts().source();
        RecordSource &transfers = m_tables.transfers().source();
        RecordSource &confirmedAmounts = m_tables.amounts().source();
        RecordSource &s21 = m_work.s21().source();
        RecordSource &s25 = m_work.s25().source();
        const QList<int> allOfTransfer = positionsUpTo(working.schema().count());
        const QList<int> allOfAmount = positionsUpTo(amounts.schema().count());
        const double digit = m_digit.toDouble();
        SummedAmounts sums(amounts.schema(), confirmedAmounts.schema());
        const std::unique_ptr<CounterHold> numbers = m_numbers.holdTransfers();
        for (const qint64 recno : rowsWithKey(working, V21::List, moved.from)) {
            Record row = working.read(recno);
            if (row.at(m_f.transferState).number() >= TransferState::Moved)
                continue;
            MovedTransfer t;
            t.from = row.at(m_f.transferKey).number();
            t.number = numbers->next();
            row[m_f.transferNumber] = Value(t.number, 0);
            row[m_f.transferState] = Value(TransferState::Ready);

            Record confirmed = copyByPosition(row, transfers.schema(), CopyPositions::confirmTransfer());
            confirmed[m_f.confirmedTransferList] = Value(moved.to, 0);
            t.to = appendNumbered(transfers, confirmed, m_f.confirmedTransferKey);
            Record listed = copyByPosition(row, s21.schema(), allOfTransfer);
            listed[m_f.s21State] = Value(digit, 0);
            s21.append(listed);

            sums.clear();
            const std::vector<qint64> rows = rowsWithKey(amounts, V25::Transfer, t.from);
            for (const qint64 a : rows) {
                const Record amount = amounts.read(a);
                if (amount.at(m_f.amountState).number() != 0)
                    continue;
                sums.add(amount);
                s25.append(copyByPosition(amount, s25.schema(), allOfAmount));
            }
            for (const Record &sum : sums.rows(t.to))
                confirmedAmounts.append(sum);
            for (const qint64 a : rows) {
                Record amount = amounts.read(a);
                amount[m_f.amountKey] = Value(0);
                amount[m_f.amountState] = Value(1);
                amounts.write(a, amount);
            }
            row[m_f.transferState] = Value(TransferState::Moved);
            working.write(recno, row);
            moved.transfers.push_back(t);
        }
        hold.finish();
    }

    TransferEnv &m_env;
    ListServices &m_services;
    double m_batch;
    ListTables m_tables;
    WorkCursors m_work;
    ListNumbering m_numbers;
    Fields m_f;
    QString m_digit;
};

} // namespace

LifeCycleResult confirmLists(TransferEnv &env, ListServices &services, double batch)
{
    SelectGuard keepSelection(env.session);
    WorkArea &window = env.session.area(QStringLiteral("ListSpis"));
    RecordSource &shown = window.source();
    const int key = window.fieldIndex(V20::Key), state = window.fieldIndex(V20::State),
              mark = window.fieldIndex(V20::Marked), total = window.fieldIndex(V20::SumAmounts);
    LifeCycleResult result;
    {
        Confirmation confirmation(env, services, batch);
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (shown.isDeleted(r))
                continue;
            const Record list = shown.read(r);
            if (list.at(mark).number() != 1 || list.at(state).number() != 0 || list.at(total).number() <= 0)
                continue;
            if (std::optional<MovedList> moved = confirmation.confirm(list.at(key).number()))
                result.lists.push_back(std::move(*moved));
            // A list that vanished or moved elsewhere leaves the window all the same.
            shown.setValue(r, state, Value(1));
        }
        result.receipt = confirmation.receipt();
    }
    for (qint64 r = 1; r <= shown.recordCount(); ++r) {
        if (!shown.isDeleted(r) && shown.value(r, state).number() != 0)
            shown.setDeleted(r, true);
    }
    return result;
}

} // namespace remit
