#pragma once

#include "ui/window/edit_form.h"

#include <array>

class QGroupBox;
class QLabel;

namespace remit {

class DialogView;
class PaymentDialogModel;

// The batch payment dialog (frmEditNewForm) over its model: the totals due with their currency
// codes, four payment-order rows shown as the model asks for them, the box that waives the bank's
// confirmation, and the cash boxes, which exist but are never offered. An order's labels turn red
// while it is complete and not confirmed by the central server.
class opl_addedit : public edit_form {
    Q_OBJECT
public:
    opl_addedit(const UiContext &context, aform *caller, PaymentDialogModel &model);
    ~opl_addedit() override;

    // Opens the dialog modally over `caller` on the payment variables its model edits; true after OK.
    static bool edit(const UiContext &context, aform *caller, PaymentDialogModel &model);

    DialogView *view() const { return m_view; }
    PaymentDialogModel &model() const { return m_model; }
    // The four labels of order `order` (1 ... 4): the currency code, "на сумму", "от" and "№".
    const std::array<QLabel *, 4> &labelsOf(int order) const { return m_rows[size_t(order - 1)]; }
    QGroupBox *cashGroup() const { return m_cash; }

protected:
    bool QueryUnload() override;

private:
    void followModel();

    PaymentDialogModel &m_model;
    DialogView *m_view;
    std::array<std::array<QLabel *, 4>, 4> m_rows{};
    QGroupBox *m_cash = nullptr;
};

} // namespace remit
