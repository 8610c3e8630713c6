/*
 * Turns the marked lists into a payment: it works out the dialog's starting values and the lists
 * to confirm, then brings the batch and payment order tables into line with what was entered. The
 * batch of the supplying list travels through the steps as `takenOver`, which keeps it from being
 * freed and lets its row be used again. The key returned by claimBatchRow is what writeBatchOrders
 * needs, so the claim comes first. When a ListOperation is passed, a change is recorded in its
 * journal before the table is touched, and a step follows it.
 */
#include "transfers/payment/batch_payment.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/free_row_claim.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_payment.h"
#include "transfers/lists/list_rows.h"
#include "transfers/payment_orders.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QMap>

#include <algorithm>
#include <functional>

namespace remit {

namespace {

const QString kListSum = QStringLiteral("ListSum");
const QString kListSumCode = QStringLiteral("V22__01");
const QString kListSumTotal = QStringLiteral("V22__04");

// A row of a lookup cursor by its key, in the cursor's layout.
struct KeyedRow {
    // Null means that no row was found. The pointer refers to the cursor's own layout, so a
    // KeyedRow must not outlive the cursor it was read from.
    const Schema *schema = nullptr;
    Record values;
    Value operator[](const QString &field) const
    {
        // A field the cursor lacks yields a default Value instead of an exception, as does any
        // field of an empty row.
        const int i = schema ? schema->indexOf(field) : -1;
        return i >= 0 ? values.at(i) : Value();
    }
    explicit operator bool() const { return schema != nullptr; }
};

KeyedRow cursorRow(DataSession &session, const QString &cursor, double key)
{
    WorkArea *area = session.find(cursor);
    // Key 0 stands for no reference, so it is not searched for; a cursor absent from the session
    // also gives an empty row, where session.area would throw.
    if (!area || key == 0)
        return {};
    RecordSource &rows = area->source();
    const int k = rows.schema().indexOf(QStringLiteral("uo_id"));
    for (qint64 r = 1; r <= rows.recordCount(); ++r) {
        if (!rows.isDeleted(r) && rows.value(r, k).number() == key)
            return {&rows.schema(), rows.read(r)};
    }
    return {};
}

// The key of the currency of that letter code in ListVal, 0 for none.
double currencyKey(DataSession &session, const QString &code)
{
    WorkArea &val = session.area(QStringLiteral("ListVal"));
    const int id = val.fieldIndex(QStringLiteral("uo_id")), letter = val.fieldIndex(QStringLiteral("v04__03"));
    for (qint64 r = 1; r <= val.recordCount(); ++r) {
        // Both sides are trimmed because character fields are padded with spaces: a stored "EUR  "
        // matches "EUR". Case still counts.
        if (!val.source().isDeleted(r) && val.source().value(r, letter).text().trimmed() == code.trimmed())
            return val.source().value(r, id).number();
    }
    return 0;
}

// A row written field by field under its record lock, when `still` holds of it under the lock.
bool writeUnderLock(RecordSource &source, qint64 recno, const std::function<bool(const Record &)> &still,
                    const QList<std::pair<int, Value>> &values)
{
    // The lock comes before the read, so the row that `still` judges is the row that gets written;
    // a row read earlier could have been changed by another station.
    lockOrStop(source, recno);
    // Releases the lock on every way out, the early return and exceptions included. It is built
    // after lockOrStop, so a lock that was not obtained is not released.
    struct Unlock {
        RecordSource &source;
        ~Unlock() { source.unlock(); }
    } unlock{source};
    Record row = source.read(recno);
    if (source.isDeleted(recno) || !still(row))
        return false;
    // Only the named fields change; the rest go back as they were read under the lock.
    for (const auto &[field, value] : values)
        row[field] = fitToField(source.schema().at(field), value);
    source.write(recno, row);
    return true;
}

// Every v23 row of the batch freed: its batch key becomes 0; each recorded in the payment's
// journal, as it was, before it is freed.
void freeOrders(RecordSource &orders, double batch, ListOperation *operation)
{
    const int batchField = orders.schema().indexOf(V23::Batch);
    for (const qint64 recno : rowsWithKey(orders, V23::Batch, batch)) {
        // Recorded first, so that an interruption between the two leaves a journal entry for a row
        // still unchanged, not a freed row that nothing remembers.
        if (operation)
            recordOrderFreed(*operation, recno);
        // The batch is tested again under the lock: when freeing batch 7, a row that has meanwhile
        // moved to batch 9 is left alone. The result is not needed, and the step is taken either
        // way.
        writeUnderLock(orders, recno, [&](const Record &r) { return r.at(batchField).number() == batch; },
                       {{batchField, Value(0)}});
        if (operation)
            operation->step();
    }
}

} // namespace

PaymentPresets paymentPresets(TransferEnv &env)
{
    PaymentPresets presets;
    WorkArea &sums = env.session.area(kListSum);
    const int code = sums.fieldIndex(kListSumCode), total = sums.fieldIndex(kListSumTotal);
    const std::vector<qint64> currencies = sums.visibleRecnos();
    // The default end, NoCurrency, is what the caller gets here.
    if (currencies.empty())
        return presets;
    // A third currency would be confirmed with no payment document for it.
    if (currencies.size() > 2) {
        presets.end = PaymentPresets::TooManyCurrencies;
        return presets;
    }
    presets.end = PaymentPresets::Ready;
    BatchPaymentInput &in = presets.input;
    in.currency1 = sums.source().value(currencies[0], code).text().trimmed();
    in.total1 = sums.source().value(currencies[0], total).number();
    // With a single currency the second repeats the first with a total of 0: one row of EUR 500
    // gives EUR 500 and EUR 0. Order 2 then still has a currency to be written in.
    in.currency2 = currencies.size() > 1 ? sums.source().value(currencies[1], code).text().trimmed() : in.currency1;
    in.total2 = currencies.size() > 1 ? sums.source().value(currencies[1], total).number() : 0;

    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    const int mark = lists.fieldIndex(V20::Marked), batch = lists.fieldIndex(V20::Batch);
    // A record number; 0 means none, since records count from 1.
    qint64 supplier = 0;
    for (const qint64 recno : lists.visibleRecnos()) {
        if (lists.source().value(recno, mark).number() <= 0)
            continue;
        // The first marked list is only the fallback, and the search goes on until a marked list
        // with a batch ends it. Marked records 3 (no batch), 5 (batch 12) and 8 (batch 14) give
        // record 5.
        if (supplier == 0)
            supplier = recno;
        if (lists.source().value(recno, batch).number() > 0) {
            supplier = recno;
            break;
        }
    }
    PaymentSupplier &s = presets.supplier;
    if (supplier != 0) {
        const Record row = lists.source().read(supplier);
        const Schema &schema = lists.schema();
        s.list = row.at(schema.indexOf(V20::Key)).number();
        s.batch = row.at(schema.indexOf(V20::Batch)).number();
        s.sender = row.at(schema.indexOf(V20::Sender)).number();
        s.account = row.at(schema.indexOf(V20::Account)).number();
        s.feeAccount = row.at(schema.indexOf(V20::FeeAccount)).number();
    }

    const QDate today = env.today();
    for (int n = 1; n <= 2; ++n)
        in.orders[size_t(n - 1)].date = today;
    // The first number is an index into in.orders, so 0 is order 1. An account key of 0 finds
    // nothing and leaves that order's fields at their defaults.
    const std::pair<int, double> accounts[] = {{0, s.account}, {1, s.feeAccount}};
    for (const auto &[order, key] : accounts) {
        if (const KeyedRow account = cursorRow(env.session, QStringLiteral("ListSch"), key)) {
            in.orders[size_t(order)].bic = account[QStringLiteral("v08__15")].text();
            in.orders[size_t(order)].taxpayer = account[QStringLiteral("v08__11")].text();
            // The sender offered in the dialog is the owner of the transfer account; the list's
            // own sender is kept apart in s.sender.
            if (order == 0)
                in.sender = account[QStringLiteral("v08__02")].number();
        }
    }

    if (s.batch > 0) {
        LookupTable orders(env.access(), TransferTable::PaymentOrders);
        const int kind = orders.field(V23::Kind), currency = orders.field(V23::Currency),
                  number = orders.field(V23::Number), date = orders.field(V23::Date),
                  amount = orders.field(V23::Amount), account = orders.field(V23::Account);
        const double first = currencyKey(env.session, in.currency1);
        bool firstTaken = false;
        for (const qint64 recno : rowsWithKey(orders.source(), V23::Batch, s.batch)) {
            const Record row = orders.read(recno);
            // Cash rows preset nothing: cash is not taken.
            if (row.at(kind).number() != 1)
                continue;
            // Only one row can go into order 1. With EUR as the first currency, rows in EUR, USD
            // and EUR put the first into order 1 and the second into order 2, where the third then
            // replaces it.
            const bool intoFirst = !firstTaken && row.at(currency).number() == first;
            firstTaken = firstTaken || intoFirst;
            // The BIC and taxpayer number set from the accounts above are not touched.
            OrderEntry &o = in.orders[intoFirst ? 0 : 1];
            o.number = row.at(number).text().trimmed();
            o.date = row.at(date).date();
            o.sum = row.at(amount).number();
            o.account = row.at(account).number();
            o.accountNumber.clear();
        }
    }
    return presets;
}

QList<double> listsPaid(TransferEnv &env)
{
    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    const int key = lists.fieldIndex(V20::Key), mark = lists.fieldIndex(V20::Marked),
              state = lists.fieldIndex(V20::State), total = lists.fieldIndex(V20::SumAmounts);
    QList<double> paid;
    RecordSource &rows = lists.source();
    for (qint64 r = 1; r <= rows.recordCount(); ++r) {
        // The mark must be exactly 1 here, while the supplier search and the search for other
        // batches accept any mark above 0; such a list can supply the accounts without being paid.
        if (!rows.isDeleted(r) && rows.value(r, mark).number() == 1 && rows.value(r, state).number() == 0
            && rows.value(r, total).number() > 0)
            paid << rows.value(r, key).number();
    }
    return paid;
}

QList<double> freeLeftBehindBatches(TransferEnv &env, double takenOver, const QList<double> &paid,
                                    ListOperation *operation)
{
    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    const int mark = lists.fieldIndex(V20::Marked), batchField = lists.fieldIndex(V20::Batch);
    QList<double> behind;
    for (const qint64 recno : lists.visibleRecnos()) {
        const double b = lists.source().value(recno, batchField).number();
        // Collects each batch once and leaves out the one being kept: batches 12, 14, 12 and 0
        // with 12 taken over give just 14.
        if (lists.source().value(recno, mark).number() > 0 && b > 0 && b != takenOver && !behind.contains(b))
            behind << b;
    }
    // Returns before any table is opened, which is the usual case of lists without foreign
    // batches.
    if (behind.isEmpty())
        return {};

    const TableAccess access = env.access();
    LookupTable working(access, TransferTable::WorkingLists);
    LookupTable confirmed(access, TransferTable::Lists);
    LookupTable batches(access, TransferTable::Batches);
    LookupTable orders(access, TransferTable::PaymentOrders);
    const int wKey = working.field(V20::Key), wBatch = working.field(V20::Batch), wState = working.field(V20::State);
    const int cBatch = confirmed.field(V20::Batch);
    const int key = batches.field(V22::Key), state = batches.field(V22::State);
    QList<double> freed;
    for (const double b : behind) {
        // A paid list does not hold on to its batch, but an unpaid one does: if working lists 30
        // and 31 both name batch 14 and only 30 is paid, batch 14 stays. The confirmed lists are
        // searched only when no working list names it.
        const bool namedElsewhere = working.find([&](const Record &r) {
            return r.at(wBatch).number() == b && r.at(wState).number() == 0 && !paid.contains(r.at(wKey).number());
        }) != 0
            || confirmed.find([&](const Record &r) { return r.at(cBatch).number() == b; }) != 0;
        if (namedElsewhere)
            continue;
        // When the batch row itself is gone, its orders are still freed and its key is still
        // reported.
        if (const qint64 recno = rowOfKey(batches.source(), V22::Key, b)) {
            if (operation)
                recordBatchFreed(*operation, recno);
            // State 1 is what claimBatchRow looks for, so a row freed here can be claimed for a
            // new batch straight away.
            writeUnderLock(batches.source(), recno, [&](const Record &r) { return r.at(key).number() == b; },
                           {{state, Value(1)}});
            if (operation)
                operation->step();
        }
        freeOrders(orders.source(), b, operation);
        freed << b;
    }
    return freed;
}

double claimBatchRow(TransferEnv &env, double takenOver, double sender, ListOperation *operation)
{
    LookupTable batches(env.access(), TransferTable::Batches);
    RecordSource &source = batches.source();
    const Schema &schema = source.schema();
    const int key = batches.field(V22::Key), state = batches.field(V22::State);
    // Written on both paths below. The key field is not among them, so a reused row keeps the key
    // it has.
    const QList<std::pair<int, Value>> fields = {
        {batches.field(V22::Date), Value(env.today())},
        {batches.field(V22::Sender), Value(sender, 0)},
        {batches.field(V22::User), Value(double(env.oapp.User_ID), 0)},
        // A journaled payment's own row is found again by its user and this moment.
        {batches.field(V22::Created), Value(operation ? operation->stamp().at : env.now())},
        {batches.field(V22::Zero07), Value(0)},
        {batches.field(V22::Empty08), Value::empty(Value::Type::DateTime)},
        {state, Value(0)},
    };
    if (takenOver > 0) {
        // The batch that came with the lists keeps its key while its row is live.
        const qint64 recno = rowOfKey(source, V22::Key, takenOver);
        // Recorded before the test under the lock, so the journal may name a row that the write
        // then declines.
        if (recno != 0 && operation)
            recordBatchRow(*operation, recno);
        // State 0 means live. If another station has freed or reused the row since the lists were
        // loaded, the write is declined and the payment goes on to claim a free row under another
        // key.
        if (recno != 0
            && writeUnderLock(
                source, recno,
                [&](const Record &r) { return r.at(key).number() == takenOver && r.at(state).number() == 0; },
                fields)) {
            if (operation)
                operation->step();
            return takenOver;
        }
    }
    // The record is not known until the claim succeeds, so 0 is noted.
    if (operation)
        recordBatchRow(*operation, 0);
    // The number is reset only for a claimed or new row; a batch taken over keeps its own.
    QMap<QString, Value> values = {{V22::Number, Value(0)}};
    for (const auto &[field, value] : fields)
        values.insert(schema.at(field).name, value);
    FreeRowSearch search;
    search.tag = V22::State;
    search.key = Value(1);
    // The tag only leads to candidates; this condition decides on the row's actual contents.
    search.isFree = [state](const Record &r) { return r.at(state).number() == 1; };
    const qint64 recno = claimFreeRow(source, search, newRow(schema, values));
    if (operation)
        operation->step();
    // Read back from the table, since the key belongs to whichever row the claim ended on.
    return source.value(recno, key).number();
}

OrdersWritten writeBatchOrders(TransferEnv &env, double batch, const BatchPaymentInput &entered,
                               ListOperation *operation)
{
    // The table stays open over the writes, which find it so.
    LookupTable orders(env.access(), TransferTable::PaymentOrders);
    // Done before any order is written, so paying a batch a second time replaces its documents
    // instead of adding to them.
    freeOrders(orders.source(), batch, operation);
    OrdersWritten written;
    // Cash first, as the documents always go: it is never taken, so it writes nothing.
    for (const QString &currency : {entered.currency1, entered.currency2}) {
        if (!write_v23(env, batch, currency, 0, std::nullopt)) {
            written.refused = true;
            return written;
        }
    }
    for (int n = 1; n <= 4; ++n) {
        const OrderEntry &o = entered.orders[size_t(n - 1)];
        // Order 2 alone uses the second currency; orders 1, 3 and 4 use the first.
        const QString &currency = n == 2 ? entered.currency2 : entered.currency1;
        qint64 recno = 0;
        // Announced ahead of the write, and only for an order with a sum above 0.
        if (operation && o.sum > 0)
            recordOrderWritten(*operation, batch);
        if (!write_v23(env, batch, currency, o.sum, PaymentOrder{o.number.trimmed(), o.date, o.account}, &recno)) {
            // Nothing is undone here: if order 3 is refused, `rows` holds the records of orders 1
            // and 2, and the caller has to act on `refused`.
            written.refused = true;
            return written;
        }
        // recno starts at 0 for each order and stays so when write_v23 accepts it without writing
        // a row; such an order adds no record and takes no step.
        if (recno != 0) {
            written.rows.push_back(recno);
            if (operation)
                operation->step();
        }
    }
    return written;
}

} // namespace remit
