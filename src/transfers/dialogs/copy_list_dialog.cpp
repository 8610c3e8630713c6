/*
 * Asks for a list number and date and looks for the matching row in the open lists table. The
 * constructor binds the two boxes to pr01 and pr02; ok() reads those variables, searches, and
 * either refuses or keeps the row's key for found().
 */
#include "transfers/dialogs/copy_list_dialog.h"

#include "platform/xbase/session/data_session.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

CopyListDialogModel::CopyListDialogModel(TransferEnv &env) : DialogModel(env)
{
    DialogControl number;
    number.name = QStringLiteral("TxtNomer");
    number.kind = ControlKind::Number;
    number.variable = QStringLiteral("pr01");
    number.label = QStringLiteral("№");
    // Other characters are dropped before the cut to eight, so "12-345" is read as 12345.
    number.digitsOnly = true;
    number.maxLength = 8;
    addControl(number);
    DialogControl date;
    date.name = QStringLiteral("TxtSum");
    date.kind = ControlKind::Date;
    date.variable = QStringLiteral("pr02");
    date.label = QStringLiteral("от");
    addControl(date);
    for (const char *button : {"cmdOK", "cmdCancel"}) {
        DialogControl b;
        b.name = QString::fromLatin1(button);
        b.kind = ControlKind::Button;
        addControl(b);
    }
}

QString CopyListDialogModel::caption() const
{
    return QStringLiteral("Создать новый список как ...");
}

bool CopyListDialogModel::isEnabled(const QString &name) const
{
    // Every registered control is enabled at all times; an unknown name is not.
    return control(name) != nullptr;
}

DialogVerdict CopyListDialogModel::ok()
{
    WorkArea &lists = env.session.area(TransferTable::Lists);
    const int date = lists.fieldIndex(V20::Date), number = lists.fieldIndex(V20::Number);
    const QDate wanted =
        value(QStringLiteral("pr02")).type() == Value::Type::Date ? value(QStringLiteral("pr02")).date() : QDate();
    const double wantedNumber = this->number(QStringLiteral("pr01"));
    // Saved before the order is changed, so both outcomes can give the caller its own order back.
    const WorkArea::State before = lists.saveState();
    // Table order, whatever the state: an annulled list is copied like a paid one.
    lists.setOrder(QString());
    const bool found = wanted.isValid() && lists.locate([&](const WorkArea &a) {
        return a.value(date).date() == wanted && a.value(number).number() == wantedNumber;
    });
    if (!found) {
        lists.restoreState(before);
        // Clears the key of an earlier accepted OK, which found() would otherwise still return.
        m_found = 0;
        return refuse(QStringLiteral("Указанный список не найден!"), QStringLiteral("TxtNomer"));
    }
    // Restoring the state also moves the pointer back, so the record number is taken first and
    // gone to afterwards.
    const qint64 recno = lists.recno();
    lists.restoreState(before);
    lists.go(recno);
    m_found = lists.value(V20::Key).number();
    return accepted();
}

} // namespace remit
