#pragma once

#include "transfers/lists/list_life_cycle.h"

#include <QList>

#include <functional>
#include <vector>

namespace remit {

class PaymentDialogModel;
class WorkingWindow;

// How a payment of the marked lists ended.
struct PaymentOutcome {
    enum End {
        NotPayable,        // nothing marked to pay: the button is disabled
        RecountRefused,    // the recount refused (its message shown)
        RecountDifference, // the recount raised the charges: "Сумма расхождения " shown
        NoCurrency,        // no marked currency has a total: nothing shown
        TooManyCurrencies, // refused before the dialog
        Cancelled,         // the dialog cancelled: nothing written
        OrderRefused,      // a payment order refused: the batch and the orders before it stay
        Paid,
    };
    End end = NotPayable;
    double recount = 0;
    double batch = 0;           // the batch row written
    QList<double> freed;        // batches left behind and freed
    std::vector<qint64> orders; // the v23 records written, in order
    LifeCycleResult confirmation;
};

// "Оплатить" of the working window: the marked lists recounted, paid as one batch with the payment
// orders of the dialog, confirmed and reserved, the receipt shown. Its steps: the batch row, then
// the orders through write_v23, then the confirmation of the lists, all one journaled operation
// (list_operation.h): whatever stops it midway, a failure or a crash, either some list is confirmed
// and the batch with its orders stays, or none is and the batch rows and orders are put back as
// they were. A refused order is the payment's own stop: the batch and the orders before it stay.
// The window's widgets and remitctl run the same payment, each with its own dialog.
class ListsPayment {
public:
    // `services`: where the receipt goes and the link to the central server, whose checking switch
    // the dialog sets from CONFIG.INI for the reservations that follow.
    ListsPayment(WorkingWindow &window, ListServices &services) : m_window(window), m_services(services) {}

    // The recount's result, once its messages (and that of a difference) are shown.
    std::function<void(double)> recounted;
    // The payment dialog over its model, with the variables declared: true after OK.
    std::function<bool(PaymentDialogModel &)> dialog;

    PaymentOutcome Save();

private:
    // The window back on the row it stood on when it can, the transfers pane and the marked totals
    // anew.
    void backToRow(const std::vector<qint64> &shown, qint64 remembered);
    void refreshPane();

    WorkingWindow &m_window;
    ListServices &m_services;
};

} // namespace remit
