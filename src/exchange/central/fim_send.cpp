/*
 * Joins the message builders to the exchanges and hands back the split reply. A message is built
 * with the link's settings and clock, sent through the exchange that logs its kind, and its reply
 * cut into code and text. Refused messages and network failures arrive the same way, as a nonzero
 * code.
 */
#include "exchange/central/fim_send.h"

#include "exchange/central/fim_link.h"
#include "exchange/central/fim_messages.h"

namespace remit {

FimReply send401(FimLink &link, const QString &orderNumber, const QString &orderDate, const QString &amount,
                 const QString &account, const QString &bankCode, const QString &taxpayer)
{
    const FimMessage m =
        message401(link.settings, link.now(), orderNumber, orderDate, amount, account, bankCode, taxpayer);
    // The order date is passed a second time because the date test compares it directly and does
    // not read it from the message.
    return FimReply::split(socket_send(link, orderDate, m));
}

FimReply send402(FimLink &link, const QString &listDate, const QString &orderNumber, const QString &orderDate,
                 const QString &amount, const QString &account, const QString &bankCode, const QString &taxpayer,
                 const QString &listIdWithSequence, const QString &serviceCode)
{
    const FimMessage m = message402(link.settings, link.now(), listDate, orderNumber, orderDate, amount, account,
                                    bankCode, taxpayer, listIdWithSequence, serviceCode);
    return FimReply::split(socket_send(link, orderDate, m));
}

FimReply send403(FimLink &link, const QString &listDate, const QString &orderDate, const QString &listIdWithSequence)
{
    const FimMessage m = message403(link.settings, link.now(), listDate, listIdWithSequence);
    return FimReply::split(socket_send(link, orderDate, m));
}

FimReply send301(FimLink &link, const QString &record)
{
    const FimMessage m = message301(link.settings, link.now(), record);
    // The first 20 characters are the transfer code, needed here only for the log row.
    return FimReply::split(snd_s301(link, m, record.left(20)));
}

bool write301(FimLink &link, const QString &record)
{
    // False covers a server refusal, a lost connection and an unsendable record alike; a caller
    // needing the reason must use send301.
    return send301(link, record).ok();
}

FimReply send324(FimLink &link, const QStringList &records)
{
    // The count is not tested here: an empty or oversized batch is marked by message324 and comes
    // back as code 5 without a connection.
    return FimReply::split(snd_s324(link, message324(link.settings, link.now(), records)));
}

} // namespace remit
