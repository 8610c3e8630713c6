#pragma once

#include "core/lookups/lookup_table.h"

#include <QString>

namespace remit {

// The account, bank code and taxpayer number of an account row `v08`, for the payment-order
// fields of the central-server messages. "+" stands for a part that was not found.
struct AccountParts {
    QString account = QStringLiteral("+");
    QString bankCode = QStringLiteral("+");
    QString taxpayer = QStringLiteral("+");
    QString name = QStringLiteral("+"); // filled by fnd_sch alone
};

// Account trimmed, the bank's three-digit МФО suffix for accounts of up to 13 characters (empty for
// longer ones), the owner's УНП trimmed.
AccountParts find_sch(const TableAccess &access, double accountId);
// The same with the owner's name; a longer account gets the bank's BIC, and the УНП and the name are
// left as stored.
AccountParts fnd_sch(const TableAccess &access, double accountId);
// The three-digit МФО suffix of the bank with this BIC (compared exactly), or "000".
QString find_mfo(const TableAccess &access, const QString &bic);

} // namespace remit
