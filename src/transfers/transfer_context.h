#pragma once

#include "platform/xbase/eval/vars.h"
#include "transfers/amount_rows.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace remit {

class LookupRows;
struct TransferEnv;

// The transfer context: the named values that describe the one transfer being entered, edited,
// recounted or checked, read by the stored fee kinds, grid conditions and rules and written back
// by the fee calculation (pr06 ... pr08). They live as PRIVATE variables of the operation, so the
// procedures it calls and the expressions they evaluate see them.

// Every name of the context, as the stored expressions spell them.
const QStringList &transferContextNames();

// The operation's scope of the context: every name is declared private (hidden from the callers'
// variables of the same names, unreadable until a setter assigns it) for the lifetime of the object.
class TransferContext {
public:
    explicit TransferContext(Vars &vars);
    TransferContext(const TransferContext &) = delete;
    TransferContext &operator=(const TransferContext &) = delete;

private:
    PrivateFrame m_frame;
};

// The five operations that fill the context, which differ in what they fill.
enum class ContextSetter { Adding, Editing, Confirmed, Recount, ImportCheck };

// The list a transfer belongs to, as the setters read it from a list row (v20, v20_, ListSpis or
// the staged c20).
struct ContextList {
    double key = 0;
    double number = 0;
    QDate date;
    double sender = 0;
    double currency = 0;
    double account = 0;
    double feeCurrency = 0;
    double feeAccount = 0;
    bool contract = false; // v20__16 = "1"

    static ContextList fromRow(const Record &row, const Schema &schema);
};

// A transfer as the setters read it: its row (v21, v21_, ListPer, s21 or the staged c21) and its
// four totals.
struct ContextTransfer {
    double key = 0;
    double list = 0;
    double number = 0;
    double account = 0;
    double address = 0;
    QString flags; // five "0"/"1": contract, home delivery, pension, alimony, at the person's expense
    double direction = 0;
    double category = 0;
    double notice = 0;
    QString message;
    double words = 0;
    double docState = 0;
    double state = 0;
    AmountTotals totals; // the first four: amount, fee, extra services, VAT

    // The totals are read from v21__50 ... v21__53 where the row has them.
    static ContextTransfer fromRow(const Record &row, const Schema &schema);
    bool flag(int n) const { return flags.size() >= n && flags.at(n - 1) == u'1'; }
};

// The currency values of a list: the fee currency's letter code, nominal and precision (pr_12,
// mNomin2, mTochn2) and the transfer currency's (pr_10, mNomin1, mTochn1, mTypeVal), from ListVal.
void setCurrencyValues(TransferEnv &env, LookupRows &lookups, double currency, double feeCurrency);
// _curs for a list whose currency values are set: 1 for the national currency, else today's rate
// (-1 when there is none). Assigns it and returns it.
double setTodaysRate(TransferEnv &env, double currency);

// The setters. Those that can refuse show their message and return false: a sender account for
// the transfer amounts that is not 28 characters long ("Счет отправителя не соответствует IBAN!",
// adding and editing) and a foreign transfer currency without a rate of today ("Установите курсы
// валют!", adding and editing; the recount and the import check test the rate per list).
//
// Adding: a new transfer of `list`; `current` is the transfer under the window's cursor, if any.
bool setAddingContext(TransferEnv &env, LookupRows &lookups, const ContextList &list, const ContextTransfer *current);
// The next new transfer of the same command: the amount, direction, category and flags stay as the
// dialog left them, everything else starts again as for the first one.
void nextNewTransfer(TransferEnv &env, LookupRows &lookups);
// Editing (and copying, whole-list message and category) of a working transfer.
bool setEditingContext(TransferEnv &env, LookupRows &lookups, const ContextList &list, const ContextTransfer &transfer);
// Viewing or copying a confirmed transfer: never refuses; _curs is -1 without a rate of today.
void setConfirmedContext(TransferEnv &env, LookupRows &lookups, const ContextList &list,
                         const ContextTransfer &transfer);
// One transfer of the recount, or of the import check. The list's currency values and _curs are
// already in the context. For the import check, `list` is the staged list.
void setStoredContext(TransferEnv &env, LookupRows &lookups, ContextSetter setter, const ContextList &list,
                      const ContextTransfer &transfer);

// The number of words of a message text, as the transfer keeps it in v21__12.
int wordCount(const QString &text);

} // namespace remit
