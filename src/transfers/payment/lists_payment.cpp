#include "transfers/payment/lists_payment.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/lists/list_journal.h"
#include "transfers/lists/list_operation.h"
#include "transfers/lists/list_recovery.h"
#include "transfers/payment/batch_payment.h"
#include "transfers/payment/payment_dialog.h"
#include "transfers/recount.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/window/working_window.h"

#include <algorithm>

namespace remit {

namespace {

bool anyMarkedWorking(WorkArea &lists)
{
    const int mark = lists.fieldIndex(V20::Marked), state = lists.fieldIndex(V20::State);
    for (const qint64 recno : lists.visibleRecnos()) {
        if (lists.source().value(recno, mark).number() > 0 && lists.source().value(recno, state).number() == 0)
            return true;
    }
    return false;
}

} // namespace

void ListsPayment::refreshPane()
{
    m_window.GetPer();
    m_window.GetSelSpis();
}

void ListsPayment::backToRow(const std::vector<qint64> &shown, qint64 remembered)
{
    WorkArea &lists = m_window.lists();
    const std::vector<qint64> now = lists.visibleRecnos();
    // The row itself while the window still shows it, else the one that followed it, else the last.
    qint64 target = 0;
    for (auto it = std::find(shown.begin(), shown.end(), remembered); it != shown.end() && target == 0; ++it) {
        if (std::find(now.begin(), now.end(), *it) != now.end())
            target = *it;
    }
    if (target == 0 && !now.empty())
        target = now.back();
    if (target != 0)
        lists.go(target);
    else
        lists.goTop();
    refreshPane();
}

PaymentOutcome ListsPayment::Save()
{
    TransferEnv &env = m_window.env();
    PaymentOutcome outcome;
    if (!m_window.state().payable)
        return outcome;

    WorkArea &lists = m_window.lists();
    const std::vector<qint64> shown = lists.visibleRecnos();
    const qint64 remembered = lists.eof() ? 0 : lists.recno();

    outcome.recount = recount_tarif(env);
    if (outcome.recount > 0)
        env.errMessage(QStringLiteral("Сумма расхождения ") + fixedDecimals(outcome.recount, 2));
    if (recounted)
        recounted(outcome.recount);
    if (outcome.recount != 0) {
        // The recounted amounts are stored: the window shows them, and a second press pays them.
        outcome.end = outcome.recount < 0 ? PaymentOutcome::RecountRefused : PaymentOutcome::RecountDifference;
        refreshPane();
        return outcome;
    }

    // The totals due are those of the recount.
    m_window.GetSelSpis();
    const PaymentPresets presets = paymentPresets(env);
    if (presets.end != PaymentPresets::Ready) {
        outcome.end =
            presets.end == PaymentPresets::NoCurrency ? PaymentOutcome::NoCurrency : PaymentOutcome::TooManyCurrencies;
        if (presets.end == PaymentPresets::TooManyCurrencies)
            env.errMessage(QStringLiteral("Оплата партии возможна не более чем в двух валютах!"));
        refreshPane();
        return outcome;
    }

    bool accepted = false;
    BatchPaymentInput entered;
    {
        PrivateFrame frame(env.vars);
        declarePaymentVariables(frame, presets.input);
        PaymentDialogModel model(env, m_services.fim);
        accepted = dialog && dialog(model);
        entered = paymentVariables(env.vars);
    }
    if (!accepted) {
        outcome.end = PaymentOutcome::Cancelled;
        backToRow(shown, remembered);
        return outcome;
    }

    // What other workstations left unfinished comes first. Then the payment is one operation: its
    // journal records every batch row and order as it was before it is written, so that whatever
    // stops it, a batch row and its orders never stay behind without their confirmed lists (the
    // recovery puts them back when no list was confirmed), nor are lists confirmed against a batch
    // that was not written.
    tellOperator(env, recoverPending(env));
    ListOperation operation(env, ListOperationKind::Payment, presets.supplier.batch,
                            m_services.fim.settings.reserves());
    bool confirming = false;
    try {
        // v22 and v23 stay open for the whole payment.
        const TableAccess access = env.access();
        LookupTable batches(access, TransferTable::Batches);
        LookupTable orders(access, TransferTable::PaymentOrders);
        const QList<double> paid = listsPaid(env);
        outcome.freed = freeLeftBehindBatches(env, presets.supplier.batch, paid, &operation);
        outcome.batch = claimBatchRow(env, presets.supplier.batch, presets.supplier.sender, &operation);
        const OrdersWritten written = writeBatchOrders(env, outcome.batch, entered, &operation);
        outcome.orders = written.rows;
        if (written.refused) {
            // The program's own stop: the batch and the orders before the refused one stay, as the
            // window then shows them, and the operation ends there.
            operation.finish();
            outcome.end = PaymentOutcome::OrderRefused;
            refreshPane();
            return outcome;
        }
        if (anyMarkedWorking(lists)) {
            // The confirmation finishes or undoes the operation itself when it fails.
            confirming = true;
            outcome.confirmation = save_v20(env, m_services, LifeCycle::Confirm, outcome.batch, operation);
        }
        operation.finish();
    } catch (...) {
        if (!confirming)
            recoverAtOnce(operation);
        throw;
    }
    outcome.end = PaymentOutcome::Paid;
    backToRow(shown, remembered);
    return outcome;
}

} // namespace remit
