#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace remit {

struct FimLink;
struct TransferEnv;

// A payment order of a batch: its number, date and the payer account (v08__01).
struct PaymentOrder {
    QString number;
    QDate date;
    double account = 0;
};

// write_v23: one payment document of the batch. An amount of 0 or less writes nothing and
// succeeds. A cash document (no order given) with an amount is refused, and so is an order without
// a payer account: false, nothing written. Otherwise the order goes into the first free row of v23
// (batch 0, through the tag v23__01), claimed under its lock, or a new row: the batch, date,
// number, kind 1, the currency whose letter code is `currency` in ListVal, the amount, 0, the
// account and nothing reserved. `written`, when given, receives the record written (0 for none).
bool write_v23(TransferEnv &env, double batch, const QString &currency, double amount,
               const std::optional<PaymentOrder> &order, qint64 *written = nullptr);

// The link to the central server as the application object's settings describe it.
FimLink fimLinkOf(TransferEnv &env);

// find_opl: whether the payment order counts as confirmed. With the link to the central server on
// (not a client installation, a server address for this workstation) message 401 asks the server:
// the reply code "0" alone confirms; any other reply is shown in an error box and refuses while
// payment checking is on, and is let through while it is off. Without the link an order counts as
// confirmed only while checking is off. The bank code sent is empty for an IBAN (an account of
// more than 20 characters), else the three-digit МФО suffix of the bank with that BIC.
bool find_opl(TransferEnv &env, FimLink &link, const QString &number, const QString &date, const QString &amount,
              const QString &account, const QString &bic, const QString &taxpayer);

} // namespace remit
