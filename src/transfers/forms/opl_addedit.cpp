/*
 * Builds a modal payment dialog out of widgets that a DialogView supplies by control name, and
 * keeps its order rows in step with the model. The constructor lays everything out once, then each
 * refreshed signal of the view makes followModel show, hide and recolour the row labels. Closing
 * with a true Response goes through the view's confirm, which can keep the dialog open. The model
 * belongs to the caller and must outlive the dialog.
 */
#include "transfers/forms/opl_addedit.h"

#include "transfers/forms/dialog_view.h"
#include "transfers/payment/payment_dialog.h"
#include "ui/lookup/in_uo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace remit {

namespace {

// A row the orders do not need yet keeps its place, so the rows do not jump as they come.
void keepPlace(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

void paint(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

opl_addedit::opl_addedit(const UiContext &context, aform *caller, PaymentDialogModel &model)
    : edit_form(context), m_model(model), m_view(new DialogView(*this, model))
{
    setObjectName(QStringLiteral("frmEditNewForm"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);

    auto *totals = new QHBoxLayout;
    for (int n = 1; n <= 2; ++n) {
        QWidget *total = m_view->widget(PaymentDialogModel::controlName("TxtSumAll", n));
        total->setFixedWidth(130);
        totals->addWidget(total);
        QLabel *code = m_view->label(PaymentDialogModel::controlName("lblValAll", n));
        code->setMinimumWidth(30);
        totals->addWidget(code);
        totals->addSpacing(12);
    }
    totals->addStretch(1);
    column->addLayout(totals);

    auto *orders = new QGroupBox(QStringLiteral(" Платежным поручением "));
    auto *grid = new QGridLayout(orders);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    for (int n = 1; n <= 4; ++n) {
        const int row = n - 1;
        QLabel *number = m_view->label(PaymentDialogModel::controlName("lblNum", n), QStringLiteral("№"));
        QLabel *date = m_view->label(PaymentDialogModel::controlName("lblDate", n), QStringLiteral("от"));
        QLabel *sum = m_view->label(PaymentDialogModel::controlName("lblSum", n), QStringLiteral("на сумму"));
        QLabel *code = m_view->label(PaymentDialogModel::controlName("lblVal", n));
        code->setMinimumWidth(30);
        // Kept in the order labelsOf promises, which is not the order of the grid below: there the
        // number comes first and the currency code seventh.
        m_rows[size_t(row)] = {code, sum, date, number};

        QWidget *numberBox = m_view->widget(PaymentDialogModel::controlName("txtNum", n));
        numberBox->setFixedWidth(120);
        QWidget *dateBox = m_view->widget(PaymentDialogModel::controlName("TxtDate", n));
        dateBox->setFixedWidth(84);
        QWidget *sumBox = m_view->widget(PaymentDialogModel::controlName("TxtSum", n));
        sumBox->setFixedWidth(120);
        in_uo *account = m_view->lookup(PaymentDialogModel::controlName("SelSch", n));
        account->txtUO->setMinimumWidth(230);

        int col = 0;
        // The position in this list is the grid column, 0 to 7, so the account look-up lands in
        // column 7, the one that is stretched.
        for (QWidget *w :
             std::initializer_list<QWidget *>{number, numberBox, date, dateBox, sum, sumBox, code, account}) {
            keepPlace(w);
            grid->addWidget(w, row, col++);
        }
    }
    grid->setColumnStretch(7, 1);
    column->addWidget(orders);

    // Cash is not taken: the boxes are there for the form's layout only.
    m_cash = new QGroupBox(QStringLiteral(" Наличными "));
    auto *cash = new QHBoxLayout(m_cash);
    for (int n = 1; n <= 2; ++n)
        cash->addWidget(m_view->widget(PaymentDialogModel::controlName("TxtSumNal", n)));
    m_cash->setVisible(false);
    m_cash->setEnabled(false);
    column->addWidget(m_cash);

    column->addWidget(m_view->widget(QStringLiteral("chkDost")));
    column->addStretch(1);

    // Connected before the first refresh, so that the rows already follow the model when the
    // dialog opens.
    connect(m_view, &DialogView::refreshed, this, &opl_addedit::followModel);
    Init(caller);
    m_view->refresh();
    // At least 760 pixels wide; the height stays that of the size hint.
    resize(sizeHint().expandedTo(QSize(760, 0)));
}

opl_addedit::~opl_addedit()
{
    // Done here because the base destructors, which delete the child widgets, run after this body,
    // when the opl_addedit part is already gone.
    m_view->detach();
}

void opl_addedit::followModel()
{
    for (int n = 1; n <= 4; ++n) {
        // The normal colour has to be painted too, since a label keeps the red of an earlier
        // refresh until it is given another colour.
        const QColor colour = m_model.red(n) ? QColor(Qt::red) : palette().color(QPalette::WindowText);
        for (QLabel *label : m_rows[size_t(n - 1)]) {
            label->setVisible(m_model.rowShown(n));
            paint(label, colour);
        }
    }
}

// Decides whether the dialog may close. A false Response closes it without confirming anything; a
// true one closes it only if the view's confirm succeeds.
bool opl_addedit::QueryUnload()
{
    if (!Response.logical())
        return true;
    if (m_view->confirm())
        return true;
    // The refused OK is taken back; otherwise the next attempt to close, even a cancel that leaves
    // Response alone, would be handled as an OK.
    Response = Value(false);
    return false;
}

bool opl_addedit::edit(const UiContext &context, aform *caller, PaymentDialogModel &model)
{
    opl_addedit dialog(context, caller, model);
    return dialog.run().logical();
}

} // namespace remit
