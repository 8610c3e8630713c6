/*
 * Records what a batch payment is about to change, and puts it back when none of its lists was
 * confirmed. The record functions read a row as it stands and pass it to paymentStep(), so each
 * has to run before the write it describes. undoPayment() works from those records and the present
 * tables: it finds the payment's own batch, frees the orders written under it, goes through the
 * freed orders and batches from the last record to the first, and deals with its own batch row at
 * the end. Freed rows that were taken again in the meantime are left to their new holder.
 */
#include "transfers/lists/list_payment.h"

#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_reservations.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

namespace {

// The fields of v22 and v23 a payment writes, by name.
const QString kB02 = QStringLiteral("v22__02"), kB03 = QStringLiteral("v22__03"), kB04 = QStringLiteral("v22__04"),
              kB05 = QStringLiteral("v22__05"), kB06 = QStringLiteral("v22__06"), kB07 = QStringLiteral("v22__07"),
              kB08 = QStringLiteral("v22__08");

// Row 0 means there is no row to save: existed stays false, and undoPayment() then has to search
// for the row instead of reading it from the record.
SavedBatch savedBatch(LookupTable &v22, qint64 recno)
{
    SavedBatch b;
    b.recno = recno;
    b.existed = recno > 0;
    if (!b.existed)
        return b;
    const Record r = v22.source().read(recno);
    b.date = r.at(v22.field(kB02)).date();
    b.number = r.at(v22.field(kB03)).number();
    b.organisation = r.at(v22.field(kB04)).number();
    b.user = r.at(v22.field(kB05)).number();
    b.created = r.at(v22.field(kB06)).dateTime();
    b.zero = r.at(v22.field(kB07)).number();
    b.empty = r.at(v22.field(kB08)).dateTime();
    b.state = r.at(v22.field(V22::State)).number();
    return b;
}

// Unlike savedBatch() it takes no 0: the row must exist.
SavedOrder savedOrder(LookupTable &v23, qint64 recno)
{
    const Record r = v23.source().read(recno);
    SavedOrder o;
    o.recno = recno;
    o.batch = r.at(v23.field(V23::Batch)).number();
    o.date = r.at(v23.field(V23::Date)).date();
    o.number = r.at(v23.field(V23::Number)).text();
    o.kind = r.at(v23.field(V23::Kind)).number();
    o.currency = r.at(v23.field(V23::Currency)).number();
    // Kept as a whole number of ten-thousandths, so no rounding creeps in: 12.50 is 125000, and
    // undoPayment() divides by 10000 to write it back.
    o.amount = unitsOf(r.at(v23.field(V23::Amount)));
    o.zero = r.at(v23.field(V23::Zero07)).number();
    o.account = r.at(v23.field(V23::Account)).number();
    // Null is remembered separately, because the number alone could not tell a null reservation
    // from one of zero.
    const Value reserved = r.at(v23.field(V23::Reserved));
    o.reservedNull = reserved.isNull();
    o.reserved = unitsOf(reserved);
    return o;
}

// Locks before reading, so that no other station's change falls between the read and the write.
// Only the saved fields are replaced; the rest, the batch key among them, stays as the row has it
// now.
void restoreBatch(LookupTable &v22, const SavedBatch &b)
{
    RecordSource &source = v22.source();
    lockOrStop(source, b.recno);
    Record r = source.read(b.recno);
    r[v22.field(kB02)] = Value(b.date);
    r[v22.field(kB03)] = Value(b.number);
    r[v22.field(kB04)] = Value(b.organisation, 0);
    r[v22.field(kB05)] = Value(b.user, 0);
    r[v22.field(kB06)] = Value(b.created);
    r[v22.field(kB07)] = Value(b.zero);
    r[v22.field(kB08)] = Value(b.empty);
    r[v22.field(V22::State)] = Value(b.state);
    source.write(b.recno, r);
    source.unlock();
}

} // namespace

void recordBatchFreed(ListOperation &operation, qint64 recno)
{
    LookupTable v22(operation.env().access(), TransferTable::Batches);
    PaymentStep step;
    step.what = PaymentStep::BatchFreed;
    step.batch = v22.source().value(recno, v22.field(V22::Key)).number();
    step.row = savedBatch(v22, recno);
    operation.paymentStep(step);
}

// Must run while the order still carries its batch key: after the freeing, 0 would be saved and
// the order could not return to its batch.
void recordOrderFreed(ListOperation &operation, qint64 recno)
{
    LookupTable v23(operation.env().access(), TransferTable::PaymentOrders);
    PaymentStep step;
    step.what = PaymentStep::OrderFreed;
    step.order = savedOrder(v23, recno);
    step.batch = step.order.batch;
    operation.paymentStep(step);
}

void recordBatchRow(ListOperation &operation, qint64 recno)
{
    LookupTable v22(operation.env().access(), TransferTable::Batches);
    PaymentStep step;
    step.what = PaymentStep::BatchRow;
    step.row = savedBatch(v22, recno);
    // A row taken over brings a key that undoPayment() can use directly; for a row still to be
    // claimed or appended there is none, so 0 is noted.
    step.batch = recno > 0 ? v22.source().value(recno, v22.field(V22::Key)).number() : 0;
    operation.paymentStep(step);
}

// undoPayment() asks only whether such a step exists, and then finds the orders by the batch key.
void recordOrderWritten(ListOperation &operation, double batch)
{
    PaymentStep step;
    step.what = PaymentStep::OrderWritten;
    step.batch = batch;
    step.order.batch = batch;
    operation.paymentStep(step);
}

// Can be run again after a stop halfway: with a batch taken over, orders already restored under
// its key are freed and then restored once more from the same records.
bool undoPayment(ListOperation &operation)
{
    const ListJournal &j = operation.journal();
    // Each record precedes its write, so no records means no row was touched and there is nothing
    // to report as undone.
    if (j.payment.empty())
        return false;
    TransferEnv &env = operation.env();
    LookupTable v22(env.access(), TransferTable::Batches);
    LookupTable v23(env.access(), TransferTable::PaymentOrders);
    RecordSource &batches = v22.source();
    RecordSource &orders = v23.source();

    // The payment's own batch: the row taken over, or the one it claimed or appended, found by
    // its user and its moment. None before the payment came to it: the orders of the batch it
    // meant to take over are still that batch's own.
    double batch = 0;
    const PaymentStep *own = nullptr;
    for (const PaymentStep &s : j.payment) {
        // The last such record wins.
        if (s.what == PaymentStep::BatchRow)
            own = &s;
    }
    qint64 ownRow = 0;
    if (own && own->row.existed) {
        ownRow = own->row.recno;
        batch = own->batch;
    } else if (own) {
        const int user = v22.field(kB05), created = v22.field(kB06), state = v22.field(V22::State);
        // Searched from the end, where appended rows are. Only a live row (state 0) with the
        // stamp's user and moment fits. When none does, the payment stopped between the record and
        // the write, and batch stays 0.
        for (qint64 r = batches.recordCount(); r >= 1 && !ownRow; --r) {
            const Record row = batches.read(r);
            if (!batches.isDeleted(r) && row.at(state).number() == 0 && row.at(user).number() == j.stamp.userId
                && sameMoment(row.at(created).dateTime(), j.stamp.at))
                ownRow = r;
        }
        if (ownRow)
            batch = batches.value(ownRow, v22.field(V22::Key)).number();
    }
    // Its new orders go, then the orders it freed come back where nobody took their rows. Before it
    // wrote any, the orders carrying the batch are still those the batch had.
    const bool wroteOrders = std::any_of(j.payment.begin(), j.payment.end(),
                                         [](const PaymentStep &s) { return s.what == PaymentStep::OrderWritten; });
    const int orderBatch = v23.field(V23::Batch);
    // The test for a positive key matters too: 0 marks free orders, and a search for it would pick
    // up rows that belong to nobody.
    if (batch > 0 && wroteOrders) {
        for (const qint64 r : rowsWithKey(orders, V23::Batch, batch)) {
            lockOrStop(orders, r);
            orders.setValue(r, orderBatch, Value(0));
            orders.unlock();
        }
    }
    for (auto it = j.payment.rbegin(); it != j.payment.rend(); ++it) {
        if (it->what == PaymentStep::OrderFreed) {
            const SavedOrder &o = it->order;
            // A record whose row number lies outside the present table cannot be put back and is
            // skipped.
            if (o.recno < 1 || o.recno > orders.recordCount())
                continue;
            lockOrStop(orders, o.recno);
            // Zero means the row is still free. Tested under the lock, so nobody can take the
            // order between this test and the write below.
            if (orders.value(o.recno, orderBatch).number() == 0) {
                Record r = orders.read(o.recno);
                r[orderBatch] = Value(o.batch, 0);
                r[v23.field(V23::Date)] = Value(o.date);
                r[v23.field(V23::Number)] = Value(o.number);
                r[v23.field(V23::Kind)] = Value(o.kind);
                r[v23.field(V23::Currency)] = Value(o.currency, 0);
                // 125000 goes back as 12.5, stored with two decimals.
                r[v23.field(V23::Amount)] = Value(double(o.amount) / 10000.0, 2);
                r[v23.field(V23::Zero07)] = Value(o.zero);
                r[v23.field(V23::Account)] = Value(o.account, 0);
                r[v23.field(V23::Reserved)] =
                    o.reservedNull ? Value::null(Value::Type::Currency) : Value::currency(o.reserved);
                orders.write(o.recno, r);
            }
            orders.unlock();
        } else if (it->what == PaymentStep::BatchFreed && it->row.recno >= 1 && it->row.recno <= batches.recordCount()
                   && batches.value(it->row.recno, v22.field(V22::State)).number() == 1) {
            // Unless another payment claimed the row since.
            restoreBatch(v22, it->row);
        }
    }
    // The own row comes last on purpose. The search above accepts only state 0, so had a claimed
    // row been freed earlier, a repeated run could no longer find the batch and its orders.
    if (own && own->row.existed && ownRow >= 1 && ownRow <= batches.recordCount()) {
        restoreBatch(v22, own->row);
    } else if (ownRow) {
        // A claimed or appended row had no earlier content to restore; state 1 makes it a free row
        // again and its other fields stay.
        lockOrStop(batches, ownRow);
        batches.setValue(ownRow, v22.field(V22::State), Value(1));
        batches.unlock();
    }
    return true;
}

} // namespace remit
