#pragma once

#include "transfers/payment/payment_dialog.h"

#include <QList>
#include <QString>

#include <vector>

namespace remit {

class ListOperation;
struct TransferEnv;

// The list whose accounts a payment offers and whose batch it takes over: the first marked list of
// ListSpis, in the window's order, that already belongs to a batch (it came with a package), else
// the first marked list.
struct PaymentSupplier {
    double list = 0;
    double batch = 0;                   // v20__02, 0 none
    double sender = 0;                  // v20__09
    double account = 0, feeAccount = 0; // v20__11, v20__13
};

// What a payment starts from, or why it cannot start.
struct PaymentPresets {
    enum End {
        Ready,
        NoCurrency,        // no marked currency has a total above 0
        TooManyCurrencies, // the marked lists need more than two currencies
    };
    End end = NoCurrency;
    PaymentSupplier supplier;
    BatchPaymentInput input;
};

// The dialog's presets from the marked totals ListSum (its first two rows) and the list that
// supplies the accounts: the BIC and УНП of its transfer account for order 1 and of its fee
// account for order 2 (ListSch), the owner of its transfer account as the sender, today on orders
// 1 and 2; and, when that list belongs to a batch, the batch's payment orders: the first in the
// first currency fills order 1, every other one order 2, a later replacing an earlier, each
// without its account number, so that the operator picks the accounts again.
PaymentPresets paymentPresets(TransferEnv &env);

// The keys of the marked lists this payment confirms: marked with 1, in state 0, with a transfer
// total above 0.
QList<double> listsPaid(TransferEnv &env);

// Frees every other batch the marked lists belong to (v22__99 = 1, its orders' v23__01 = 0),
// but only a batch that nothing outside this payment still names: no working list in state 0
// other than `paid`, and no confirmed list, since the receipt, the reservations' cancellation and
// a later payment read a batch's orders. The keys freed, in the order met. With `operation`, the
// payment's journal, each row is recorded there as it was before it is freed.
QList<double> freeLeftBehindBatches(TransferEnv &env, double takenOver, const QList<double> &paid,
                                    ListOperation *operation = nullptr);

// The batch row of the payment: the taken-over batch's row while it is live, otherwise a free row
// (v22__99 = 1, through the tag v22__99) claimed under its record lock, keeping its key, or a new
// row; it gets today, the sender, the user, now, and is live. Its key. With `operation`, the row
// taken over is recorded there as it was, and a claimed or new row gets the operation's moment.
double claimBatchRow(TransferEnv &env, double takenOver, double sender, ListOperation *operation = nullptr);

// The batch's payment documents anew: every v23 row of the batch freed, then, through write_v23,
// cash in currency 1 and 2 (always nothing), then orders 1 (currency 1), 2 (currency 2), 3 and 4
// (currency 1), stopping at the first refusal. The records written, in that order.
struct OrdersWritten {
    bool refused = false;
    std::vector<qint64> rows;
};
// With `operation`, each order freed is recorded there as it was.
OrdersWritten writeBatchOrders(TransferEnv &env, double batch, const BatchPaymentInput &entered,
                               ListOperation *operation = nullptr);

} // namespace remit
