/*
 * Writes the payment orders of a batch into v23 and asks the central server whether an order is
 * known to it. write_v23 works on tables alone: it turns the currency letters into a key, builds a
 * row and hands it to claimFreeRow. find_opl needs a FimLink, which fimLinkOf fills from the
 * environment, and treats the reply according to the checkPayment setting.
 */
#include "transfers/payment_orders.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/lookups/account_lookup.h"
#include "core/lookups/lookup_table.h"
#include "exchange/central/fim_link.h"
#include "exchange/central/fim_reservations.h"
#include "exchange/central/fim_send.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/free_row_claim.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

bool write_v23(TransferEnv &env, double batch, const QString &currency, double amount,
               const std::optional<PaymentOrder> &order, qint64 *written)
{
    if (written)
        *written = 0;
    if (amount <= 0)
        return true;
    // Cash is no longer taken; an order must name the account it is paid from.
    if (!order || order->account == 0)
        return false;

    // Stays 0 when no undeleted row of ListVal has this letter code; the order is then still
    // written, with currency 0. The comparison ignores blanks at either end but not letter case.
    double currencyKey = 0;
    WorkArea &val = env.session.area(QStringLiteral("ListVal"));
    const int id = val.fieldIndex(QStringLiteral("uo_id")), letter = val.fieldIndex(QStringLiteral("v04__03"));
    for (qint64 r = 1; r <= val.recordCount(); ++r) {
        if (!val.source().isDeleted(r) && val.source().value(r, letter).text().trimmed() == currency.trimmed()) {
            currencyKey = val.source().value(r, id).number();
            break;
        }
    }

    LookupTable v23(env.access(), TransferTable::PaymentOrders);
    RecordSource &source = v23.source();
    const Record row = newRow(source.schema(),
                              {{V23::Batch, Value(batch, 0)},
                               {V23::Date, Value(order->date)},
                               {V23::Number, Value(order->number)},
                               {V23::Kind, Value(1)},
                               {V23::Currency, Value(currencyKey, 0)},
                               {V23::Amount, Value(amount, 2)},
                               {V23::Zero07, Value(0)},
                               {V23::Account, Value(order->account, 0)},
                               {V23::Reserved, Value::currency(0)}});
    FreeRowSearch search;
    search.tag = V23::Batch;
    search.key = Value(0);
    const int batchField = v23.field(V23::Batch);
    // The null test comes first so that a row whose batch is null does not count as free; a batch
    // of exactly 0 does.
    search.isFree = [batchField](const Record &r) {
        return !r.at(batchField).isNull() && r.at(batchField).number() == 0;
    };
    const qint64 recno = claimFreeRow(source, search, row);
    if (written)
        *written = recno;
    return true;
}

FimLink fimLinkOf(TransferEnv &env)
{
    // The link points to the session, clock and prompter of the environment, so it must not
    // outlive them. The settings are read at the time of this call.
    FimLink link;
    link.settings = FimSettings::fromApp(env.oapp);
    link.session = &env.session;
    link.basePath = env.basePath();
    link.clock = &env.clock;
    link.prompter = &env.prompter;
    return link;
}

bool find_opl(TransferEnv &env, FimLink &link, const QString &number, const QString &date, const QString &amount,
              const QString &account, const QString &bic, const QString &taxpayer)
{
    const bool checking = link.settings.checkPayment;
    // Without a link nothing is sent and no box appears, so with checking on the caller gets a
    // bare false.
    if (!link.settings.hasLink())
        return !checking;
    // A 28-character account sends an empty bank code and skips the look-up; one of exactly 20
    // characters still goes through find_mfo.
    const QString bankCode = account.trimmed().size() > 20 ? QString() : find_mfo(env.access(), bic);
    const FimReply reply = send401(link, number, date, amount, account, bankCode, taxpayer);
    if (reply.ok())
        return true;
    if (!checking)
        return true;
    MessageSpec box;
    box.text = reply.text;
    box.caption = kFimCaption;
    box.icon = MsgIcon::Stop;
    env.prompter.message(box);
    return false;
}

} // namespace remit
