#pragma once

#include "transfers/dialogs/dialog_model.h"

#include <QDate>
#include <QString>

#include <array>

namespace remit {

struct FimLink;
class PrivateFrame;
class Vars;

// One payment order as the payment dialog holds it.
struct OrderEntry {
    QString number;
    QDate date;
    double sum = 0;
    double account = 0;    // v08__01 of the payer account, 0 none
    QString accountNumber; // that account's number as the dialog shows it
    QString bic;           // the BIC and УНП sent with the order's check
    QString taxpayer;
};

// What the payment dialog opens with: the two currencies due (one currency: the second code equals
// the first and its total is 0), the sender whose accounts it offers, and the four orders (orders
// 1, 3 and 4 in the first currency, order 2 in the second).
struct BatchPaymentInput {
    QString currency1, currency2;
    double total1 = 0, total2 = 0;
    double sender = 0;
    std::array<OrderEntry, 4> orders;
};

// The variables of one order in the caller's scope.
struct OrderVariables {
    QString number, date, sum, account, accountNumber, bic, taxpayer;
    QString confirmed, key, result; // p_0N, p_keyN, p_keyNr
};
const OrderVariables &orderVariables(int order); // 1 ... 4

// Every variable of the dialog, declared in `frame` and set from `input`: no cash, nothing
// confirmed, no content checked yet, the box off.
void declarePaymentVariables(PrivateFrame &frame, const BatchPaymentInput &input);
// What the dialog left in the variables.
BatchPaymentInput paymentVariables(const Vars &vars);

// The payment dialog "Подтверждение оплаты партии переводов" without its widgets: up to four
// payment orders of the sender's bank, in at most two currencies, each complete order checked with
// the central server (find_opl, message 401) when its content is new, and OK allowed only over
// orders whose present content the server confirmed, or with the box "не требуется подтверждение
// банковской выпиской" ticked where the server check does not apply. It edits the caller's
// variables (declarePaymentVariables) and writes no table.
class PaymentDialogModel : public DialogModel {
public:
    static inline const QString Caption = QStringLiteral("Подтверждение оплаты партии переводов");

    // `link`: the link to the central server the checks go through; its payment-checking switch
    // follows CONFIG.INI at every refresh. The dialog is refreshed once as it opens.
    PaymentDialogModel(TransferEnv &env, FimLink &link);

    QString caption() const override;
    bool isEnabled(const QString &name) const override;
    bool isVisible(const QString &name) const override;
    // The currency codes beside the totals and on the order rows.
    QString labelText(const QString &name) const override;
    QString filterOf(const QString &name) const override;
    void left(const QString &name) override;
    void lookupLeft(const QString &name, int key, int keyOnEntry) override;
    void clicked(const QString &name) override;
    // Shows the rows the orders need, reads the checking switch again, offers the box where the
    // server check does not apply, sends each complete order whose content is new to the server
    // once, and sets what counts as confirmed.
    void refresh() override;
    DialogVerdict ok() override;

    bool twoCurrencies() const;
    int currencyOf(int order) const { return order == 2 && twoCurrencies() ? 2 : 1; }
    bool rowShown(int order) const { return m_shown[size_t(order - 1)]; }
    // Number, date, a sum above 0 and an account number.
    bool complete(int order) const;
    // The order's present content is the one the server confirmed at its last check.
    bool confirmed(int order) const;
    // Its labels are red: complete and not confirmed.
    bool red(int order) const { return complete(order) && !confirmed(order); }
    bool boxShown() const { return m_boxShown; }
    bool okEnabled() const;
    // Trimmed number | date YYYYMMDD | sum with two decimals | account number | BIC | УНП.
    QString contentKey(int order) const;
    // The names of an order's controls and labels.
    static QString controlName(const char *prefix, int order);

private:
    OrderEntry order(int order) const;
    qint64 centsOf(const QString &variable) const;
    bool covered(int currency) const;
    DialogVerdict refused(const QString &message, const QString &focus) const;
    // The order's content as it stood at its last check, and whether the server confirmed it.
    void syncConfirmations();

    FimLink &m_link;
    std::array<bool, 4> m_shown{true, false, false, false};
    std::array<bool, 4> m_lastResult{};
    bool m_boxShown = true;
};

} // namespace remit
