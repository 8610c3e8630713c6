// Annulment: the confirmed lists of a batch come back as new working lists, the confirmed rows
// marked annulled.

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_write403.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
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

class Annulment {
public:
    Annulment(TransferEnv &env, ListServices &services, double batch)
        : m_env(env), m_services(services), m_batch(batch), m_tables(env), m_work(env, m_tables)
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
        Record confirmed = lists.read(recno);
        const bool sent = confirmed.at(field(ls, V20::Stamp)).number() != 0;
        if (lists.isDeleted(recno) || confirmed.at(field(ls, V20::Key)).number() != key
            || confirmed.at(field(ls, V20::Batch)).number() != m_batch
            || confirmed.at(field(ls, V20::State)).number() != 1 || (m_env.oapp.ClientMode == 0 && sent))
            return std::nullopt;

        if (m_services.fim.settings.reserves()) {
            WorkArea &area = m_tables.lists().area();
            area.go(recno);
            EvalContext context = m_env.evalContext();
            write403(m_services.fim, context, area, wholeNumber(key), wholeNumber(m_batch),
                     confirmed.at(field(ls, V20::Date)).date());
        }

        RecordSource &working = m_tables.workingLists().source();
        const Schema &ws = working.schema();
        Record list = copyByPosition(confirmed, ws, CopyPositions::annulList());
        MovedList moved;
        moved.from = key;
        moved.number = ++m_nextNumber;
        list[field(ws, V20::Number)] = Value(moved.number, 0);
        list[field(ws, V20::Batch)] = Value(0);
        list[field(ws, V20::Stamp)] = Value(0);
        list[field(ws, V20::State)] = Value(0);
        const qint64 at = working.append(list);
        moved.to = working.value(at, field(ws, V20::Key)).number();
        lists.setValue(recno, field(ls, V20::State), Value(Annulled));
        unlock.source.unlock();

        moveTransfers(moved, confirmed.at(field(ls, V20::ControlDigit)).text().trimmed().toDouble());
        return moved;
    }

    std::optional<Receipt> receipt()
    {
        return m_work.s21().recordCount() > 0 ? kvit(m_env, m_services.reports, 1) : std::nullopt;
    }

private:
    // Every transfer of the confirmed list, in the order of its tag, appended to the new working
    // list as ready and numbered 1 ... n with a copy of each of its amount rows, and annulled.
    void moveTransfers(MovedList &moved, double digit)
    {
        RecordSource &transfers = m_tables.transfers().source();
        RecordSource &amounts = m_tables.amounts().source();
        RecordSource &working = m_tables.workingTransfers().source();
        RecordSource &workingAmounts = m_tables.workingAmounts().source();
        RecordSource &s21 = m_work.s21().source();
        RecordSource &s25 = m_work.s25().source();
        const Schema &ts = transfers.schema(), &ws = working.schema(), &as = amounts.schema();
        const int key = field(ts, V21::Key), state = field(ts, V21::State), s21State = field(s21.schema(), V21::State);
        const int workingKey = field(ws, V21::Key), workingList = field(ws, V21::List),
                  workingNumber = field(ws, V21::Number), workingState = field(ws, V21::State);
        const int amountKey = field(workingAmounts.schema(), V25::Transfer),
                  amountState = field(workingAmounts.schema(), V25::State);
        const QList<int> allOfTransfer = positionsUpTo(ts.count());
        const QList<int> allOfAmount = positionsUpTo(as.count());

        ListHold hold(m_tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts | ListHold::Transfers);
        double running = 0;
        for (const qint64 recno : rowsWithKey(transfers, V21::List, moved.from)) {
            const Record confirmed = transfers.read(recno);
            MovedTransfer t;
            t.from = confirmed.at(key).number();
            t.number = ++running;
            Record row = copyByPosition(confirmed, ws, CopyPositions::annulTransfer());
            row[workingList] = Value(moved.to, 0);
            row[workingNumber] = Value(t.number, 0);
            row[workingState] = Value(TransferState::Ready);
            t.to = appendNumbered(working, row, workingKey);

            Record listed = copyByPosition(confirmed, s21.schema(), allOfTransfer);
            listed[s21State] = Value(digit, 0);
            s21.append(listed);
            transfers.setValue(recno, state, Value(Annulled));

            for (const qint64 a : rowsWithKey(amounts, V25::Transfer, t.from)) {
                const Record amount = amounts.read(a);
                Record copy = copyByPosition(amount, workingAmounts.schema(), allOfAmount);
                copy[amountKey] = Value(t.to, 0);
                copy[amountState] = Value(0);
                workingAmounts.append(copy);
                s25.append(copyByPosition(amount, s25.schema(), allOfAmount));
            }
            moved.transfers.push_back(t);
        }
        hold.finish();
    }

    TransferEnv &m_env;
    ListServices &m_services;
    double m_batch;
    ListTables m_tables;
    WorkCursors m_work;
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

    LifeCycleResult result;
    Annulment annulment(env, services, batch);
    for (qint64 r = 1; r <= shown.recordCount(); ++r) {
        if (shown.isDeleted(r))
            continue;
        const Record list = shown.read(r);
        if (list.at(batchField).number() != batch || list.at(state).number() != 1)
            continue;
        std::optional<MovedList> moved = annulment.annul(list.at(key).number());
        if (!moved)
            continue;
        if (transfersShown) {
            RecordSource &per = transfersShown->source();
            const int perList = transfersShown->fieldIndex(V21::List),
                      perState = transfersShown->fieldIndex(V21::State),
                      perName = transfersShown->fieldIndex(QStringLiteral("v21__42"));
            const Value transferName =
                stateName(lookups, QStringLiteral("ListSostPer"), Annulled, transfersShown->schema().at(perName));
            for (qint64 p = 1; p <= per.recordCount(); ++p) {
                if (!per.isDeleted(p) && per.value(p, perList).number() == moved->from) {
                    per.setValue(p, perState, Value(Annulled));
                    per.setValue(p, perName, transferName);
                }
            }
        }
        shown.setValue(r, state, Value(Annulled));
        shown.setValue(r, name, listName);
        result.lists.push_back(std::move(*moved));
    }
    result.receipt = annulment.receipt();
    return result;
}

} // namespace remit
