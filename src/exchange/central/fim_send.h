#pragma once

#include "exchange/central/fim_reply.h"

#include <QString>
#include <QStringList>

namespace remit {

struct FimLink;

// The senders of the four messages. Each builds its message, sends it and splits the reply into the
// return code and the error text. Dates are YYYYMMDD, amounts have 2 decimals with "." as the point.

// Checks a payment order before a batch is paid; the order date decides the date test.
FimReply send401(FimLink &link, const QString &orderNumber, const QString &orderDate, const QString &amount,
                 const QString &account, const QString &bankCode, const QString &taxpayer);
// Reserves `amount` of the order for the list; the reservation id is made from the list date, the
// list id and its sequence.
FimReply send402(FimLink &link, const QString &listDate, const QString &orderNumber, const QString &orderDate,
                 const QString &amount, const QString &account, const QString &bankCode, const QString &taxpayer,
                 const QString &listIdWithSequence, const QString &serviceCode);
// Cancels one reservation; of the order only its date counts, for the date test.
FimReply send403(FimLink &link, const QString &listDate, const QString &orderDate, const QString &listIdWithSequence);
// Reports one confirmed transfer; `record` ends with its five "|".
FimReply send301(FimLink &link, const QString &record);
// Sends 301 once: true when the server accepted it.
bool write301(FimLink &link, const QString &record);
// Reports a batch of 1 to 40 confirmed transfers in one message 324, each record as send301 takes
// it; logged in the month's 324 log while that is open.
FimReply send324(FimLink &link, const QStringList &records);

} // namespace remit
