/*
 * Builds the three-box password form and runs it modally. The constructor lays out the masked
 * boxes and stores each variable name as a property; Init later turns those names into bindings,
 * so it has to succeed before run. Data passes through the bound variables, and only the OK or
 * cancel result is returned. runPasswordChange gives ChangePassword a callback that opens the form
 * for a given user.
 */
#include "shell/login_dialog_password.h"

#include "core/app/csfw.h"
#include "core/login/login_password_change.h"
#include "platform/xbase/eval/vars.h"
#include "ui/controls/plain_controls.h"
#include "ui/controls/txtbase.h"

#include <QGridLayout>

namespace remit {

admin_changepassword::admin_changepassword(const UiContext &context)
    : edit_form(context), lblOldPassword(new labelbase), txtOldPassword(new txtbase), lblNewPassword(new labelbase),
      txtNewPassword(new txtbase), lblNewPasswordConf(new labelbase), txtNewPasswordConf(new txtbase)
{
    setObjectName(QStringLiteral("frmSetPassword"));
    auto *grid = new QGridLayout(body());
    const struct {
        labelbase *label;
        txtbase *box;
        const char *name;
        const char *text;
        const char *source;
    } rows[] = {
        {lblOldPassword, txtOldPassword, "txtOldPassword", "Старый пароль", "prOldPassword"},
        {lblNewPassword, txtNewPassword, "txtNewPassword", "Новый пароль", "prPassword"},
        {lblNewPasswordConf, txtNewPasswordConf, "txtNewPasswordConf", "Подтверждение", "prPassword1"},
    };
    // Also the row count: after the loop it is 3, the first empty grid row, which takes the spare
    // height and keeps the boxes at the top.
    int row = 0;
    for (const auto &r : rows) {
        r.label->setText(QString::fromUtf8(r.text));
        r.box->setObjectName(QString::fromLatin1(r.name));
        r.box->setProperty("controlSource", QString::fromLatin1(r.source));
        r.box->setEchoMode(QLineEdit::Password);
        grid->addWidget(r.label, row, 0);
        grid->addWidget(r.box, row, 1);
        ++row;
    }
    grid->setRowStretch(row, 1);
    txtOldPassword->setMinimumWidth(160);
}

bool admin_changepassword::Init(const QString &userName)
{
    // The call must be qualified, because Init(userName) hides the inherited Init without
    // arguments.
    formdialiog::Init();
    setCaption(QStringLiteral("Смена пароля для: ") + userName.trimmed());
    for (txtbase *box : {txtOldPassword, txtNewPassword, txtNewPasswordConf}) {
        box->setControlSource(box->property("controlSource").toString());
        // The new password and its confirmation share one limit, so a long entry is cut at the
        // same place in both.
        box->setMaxLength(14);
    }
    txtOldPassword->setFocus(Qt::OtherFocusReason);
    return true;
}

bool admin_changepassword::execute(const UiContext &context, const QString &userName)
{
    admin_changepassword dialog(context);
    if (!dialog.Init(userName))
        return false;
    // The dialog is a local object, so its result is converted before the boxes are destroyed.
    return dialog.run().logical();
}

void runPasswordChange(const UiContext &context)
{
    // The dialog's boxes live in the program's variables; without them there is nothing to bind.
    if (!context.oapp || !context.mainSession || !context.vars)
        return;
    // The callback holds context by reference and may be called only while this function is
    // running.
    ChangePassword(*context.oapp, *context.mainSession, *context.vars,
                   [&context](const QString &userName) { return admin_changepassword::execute(context, userName); });
}

} // namespace remit
