#include "transfers/lists/list_life_cycle.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lists/list_steps.h"
#include "transfers/positional_copy.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

constexpr int DeletedList = 4;

int field(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

} // namespace

LifeCycleResult save_v20(TransferEnv &env, ListServices &services, int mode, double key)
{
    switch (mode) {
    case LifeCycle::Confirm: return confirmLists(env, services, key);
    case LifeCycle::Annul: return annulLists(env, services, key);
    case LifeCycle::Delete: deleteList(env, key); return {};
    default: return {};
    }
}

void deleteList(TransferEnv &env, double key)
{
    SelectGuard keepSelection(env.session);
    if (WorkArea *window = env.session.find(QStringLiteral("ListSpis"))) {
        RecordSource &shown = window->source();
        const int k = window->fieldIndex(V20::Key);
        for (qint64 r = 1; r <= shown.recordCount(); ++r) {
            if (!shown.isDeleted(r) && shown.value(r, k).number() == key)
                shown.setDeleted(r, true);
        }
    }
    const TableAccess access = env.access();
    LookupTable lists(access, TransferTable::WorkingLists);
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    RecordSource &v20 = lists.source();
    if (const qint64 recno = rowOfKey(v20, V20::Key, key)) {
        lockOrStop(v20, recno);
        v20.setValue(recno, lists.field(V20::State), Value(DeletedList));
        v20.unlock();
    }
    RecordSource &v21 = transfers.source();
    RecordSource &v25 = amounts.source();
    const int state = transfers.field(V21::State), transferKey = transfers.field(V21::Key);
    const int amountKey = amounts.field(V25::Transfer), amountState = amounts.field(V25::State);
    Table *transferFile = dynamic_cast<Table *>(&v21);
    Table *amountFile = dynamic_cast<Table *>(&v25);
    std::optional<Table::Batch> holdTransfers, holdAmounts;
    if (transferFile)
        holdTransfers.emplace(*transferFile);
    if (amountFile)
        holdAmounts.emplace(*amountFile);
    for (const qint64 t : rowsWithKey(v21, V21::List, key)) {
        for (const qint64 a : rowsWithKey(v25, V25::Transfer, v21.value(t, transferKey).number())) {
            Record amount = v25.read(a);
            amount[amountKey] = Value(0);
            amount[amountState] = Value(1);
            v25.write(a, amount);
        }
        v21.setValue(t, state, Value(TransferState::Deleted));
    }
    if (holdAmounts)
        holdAmounts->finish();
    if (holdTransfers)
        holdTransfers->finish();
}

std::optional<MovedList> copy_v20(TransferEnv &env, double key)
{
    SelectGuard keepSelection(env.session);
    ListTables tables(env);
    RecordSource &working = tables.workingLists().source();
    RecordSource &lists = tables.lists().source();
    const double number = highestWorkingNumber(working) + 1;
    const qint64 recno = rowOfKey(lists, V20::Key, key);
    if (recno == 0)
        return std::nullopt;
    const Record confirmed = lists.read(recno);

    // What is copied is read before anything is written.
    RecordSource &transfers = tables.transfers().source();
    RecordSource &amounts = tables.amounts().source();
    const int amountState = field(amounts.schema(), V25::State);
    std::vector<Record> sourceTransfers;
    std::vector<std::vector<Record>> sourceAmounts;
    const int confirmedKey = field(transfers.schema(), V21::Key);
    for (const qint64 t : rowsWithKey(transfers, V21::List, key)) {
        sourceTransfers.push_back(transfers.read(t));
        std::vector<Record> rows;
        for (const qint64 a : rowsWithKey(amounts, V25::Transfer, sourceTransfers.back().at(confirmedKey).number())) {
            Record amount = amounts.read(a);
            if (amount.at(amountState).number() == 0)
                rows.push_back(std::move(amount));
        }
        sourceAmounts.push_back(std::move(rows));
    }

    const Schema &ws = working.schema();
    Record list = copyByPosition(confirmed, ws, CopyPositions::copyConfirmedList());
    list[field(ws, V20::Batch)] = Value(0);
    list[field(ws, V20::Date)] = Value(env.today());
    list[field(ws, V20::Number)] = Value(number, 0);
    list[field(ws, V20::Owner)] = Value(env.oapp.User_ID);
    list[field(ws, V20::Created)] = Value(env.now());
    list[field(ws, V20::Stamp)] = Value(0);
    list[field(ws, V20::State)] = Value(0);
    const qint64 at = working.append(list);
    MovedList moved;
    moved.from = key;
    moved.to = working.value(at, field(ws, V20::Key)).number();
    moved.number = number;

    RecordSource &workingTransfers = tables.workingTransfers().source();
    RecordSource &workingAmounts = tables.workingAmounts().source();
    const Schema &ts = workingTransfers.schema(), &as = workingAmounts.schema();
    const int tKey = field(ts, V21::Key), tList = field(ts, V21::List), tEntered = field(ts, V21::Entered),
              tNumber = field(ts, V21::Number), tDoc = field(ts, V21::DocState), tState = field(ts, V21::State);
    const int aKey = field(as, V25::Transfer), aState = field(as, V25::State);
    const QList<int> allOfAmount = positionsUpTo(as.count());
    ListHold hold(tables, ListHold::WorkingTransfers | ListHold::WorkingAmounts);
    const QDateTime now = env.now();
    for (size_t i = 0; i < sourceTransfers.size(); ++i) {
        MovedTransfer t;
        t.from = sourceTransfers[i].at(confirmedKey).number();
        t.number = double(i + 1);
        Record row = copyByPosition(sourceTransfers[i], ts, CopyPositions::copyConfirmedTransfer());
        row[tList] = Value(moved.to, 0);
        row[tEntered] = Value(now);
        row[tNumber] = Value(t.number, 0);
        row[tDoc] = Value(0);
        row[tState] = Value(TransferState::Incomplete);
        t.to = appendNumbered(workingTransfers, row, tKey);
        for (const Record &amount : sourceAmounts[i]) {
            Record copy = copyByPosition(amount, as, allOfAmount);
            copy[aKey] = Value(t.to, 0);
            copy[aState] = Value(0);
            workingAmounts.append(copy);
        }
        moved.transfers.push_back(t);
    }
    hold.finish();
    return moved;
}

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

} // namespace remit
