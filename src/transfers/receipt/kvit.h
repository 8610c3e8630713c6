#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace remit {

class LookupRows;
class ReportOutput;
struct TransferEnv;

// A receipt as it was stored: its number, its row of v26 and its text.
struct Receipt {
    double number = 0;
    double key = 0;
    QString text;
};

// Who issues a receipt and when; taken up after a crash, the number it was given already.
struct ReceiptIssue {
    int userId = 0;
    int userCode = 0;
    QString userName;
    QDateTime at;
    std::optional<double> number;
};

// The receipt of the payment (mode 0) or annulment whose transfers and amount rows are in the work
// cursors s21 and s25, for `issue`: numbered from newkvit unless the issue carries its number; its
// text made, nothing stored or shown.
Receipt composeReceipt(TransferEnv &env, int mode, const ReceiptIssue &issue);
// The receipt shown through the layout rep06w from a work file, as kvit shows it.
void showReceipt(TransferEnv &env, ReportOutput &reports, const Receipt &receipt);

// kvit: the receipt of the payment (mode 0) or annulment (any other mode) whose transfers and
// amount rows are in the work cursors s21 and s25: numbered from newkvit (also when it lists no
// transfer), stored as a kind-3 row of v26 and shown through the layout rep06w. The receipt is
// stored from the text in memory, so a work folder that cannot take its file stops only the
// preview, with "Файл ... не найден!"; a layout that is missing or cannot be read shows its error,
// and the stored receipt stays. A client installation makes no receipt: nothing.
std::optional<Receipt> kvit(TransferEnv &env, ReportOutput &reports, int mode);

// inf_s001: the cursor List_v25 of the receipt, from s25 for the transfers of s21 in s25's order:
// the class-0 rows of the transfer amount (without a name), and the class-0 rows whose code is a
// fee kind's, with its name. A kind deleted since the payment still names its rows (the live kind
// of that code first, else any kind of it), so that an annulment receipt adds up to what was paid;
// rows of a code no fee kind has are left out.
void inf_s001(TransferEnv &env);

// find_s001, find_s002: the name of a category (ListKateg) and of a direction (ListNapr), trimmed;
// empty when the code is not in the list.
QString find_s001(TransferEnv &env, double code);
QString find_s002(TransferEnv &env, double code);
QString find_s001(LookupRows &lookups, double code);
QString find_s002(LookupRows &lookups, double code);

// ins_v26: the receipt text (its bytes in code page 1251) appended to v26 as a kind-3 row of the
// user, packed into its memo as one gzip stream at the highest level; the new row's key.
double ins_v26(TransferEnv &env, const QByteArray &text);
// The same for the user and the moment given.
double ins_v26(TransferEnv &env, const QByteArray &text, int userId, const QDateTime &at);

// xview: the text file shown through the layout rep06w, in preview, with the office's name as
// mnameoffice and on the printer [Options] PrinterName names. "Файл <path> не найден!" when the
// file is not there; a layout that is missing or cannot be read shows its error.
void xview(TransferEnv &env, ReportOutput &reports, const QString &file);

} // namespace remit
