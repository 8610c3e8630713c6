/*
 * Asks for a list's number and date in a modal dialog and returns the key the model finds. The
 * constructor lays out the boxes that the view supplies by name, and QueryUnload lets the model
 * veto an OK before the window closes.
 */
#include "transfers/forms/spis_add.h"

#include "transfers/dialogs/copy_list_dialog.h"
#include "transfers/forms/dialog_view.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace remit {

spis_add::spis_add(const UiContext &context, aform *caller, CopyListDialogModel &model)
    : formdialiog(context), m_view(new DialogView(*this, model))
{
    setObjectName(QStringLiteral("frmRepInfo"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto *list = new QGroupBox(QStringLiteral("Список"));
    auto *row = new QHBoxLayout(list);
    row->addWidget(new QLabel(QStringLiteral("№")));
    QWidget *number = m_view->widget(QStringLiteral("TxtNomer"));
    number->setFixedWidth(90);
    row->addWidget(number);
    row->addWidget(new QLabel(QStringLiteral("от")));
    // The box of the date goes by the name TxtSum.
    QWidget *date = m_view->widget(QStringLiteral("TxtSum"));
    date->setFixedWidth(90);
    row->addWidget(date);
    row->addStretch(1);
    column->addWidget(list);
    Init(caller);
    m_view->refresh();
}

bool spis_add::QueryUnload()
{
    if (!Response.logical())
        return true;
    if (m_view->confirm())
        return true;
    // Taken back so that a refused OK does not still count as one at a later close.
    Response = Value(false);
    return false;
}

double spis_add::find(const UiContext &context, aform *caller, TransferEnv &env)
{
    // Declared before the dialog and so destroyed after it: the dialog's view works on this model.
    CopyListDialogModel model(env);
    spis_add dialog(context, caller, model);
    return dialog.run().logical() ? model.found() : 0;
}

} // namespace remit
