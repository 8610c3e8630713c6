/*
 * Edits one user through boxes bound to the caller's variables and writes no table row itself. The
 * constructor binds the boxes, runs Init() and setMode(), then loads the boxes from the variables.
 * When the dialog is closed with OK, QueryUnload() checks the variables against the user list and
 * either stores the password verifier and lets the dialog go, or keeps it open.
 */
#include "shell/admin_addedituser.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/errors/error_handler_boundary.h"
#include "core/login/login_password.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "shell/admin_users.h"
#include "ui/controls/aedtbox.h"
#include "ui/controls/txtbase.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>

namespace remit {

namespace {

const QString kList = QStringLiteral("ListUsers");

// The box is made without a parent; adding it to the form layout gives it one, and with that an
// owner.
txtbase *textBox(const char *name, const QString &source, int maxLength)
{
    auto *box = new txtbase;
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(maxLength);
    box->setControlSource(source);
    return box;
}

} // namespace

admin_addedituser::admin_addedituser(const UiContext &context, aform *caller, const QString &mode, bool mayChangeCode)
    : edit_form(context), TxtKod(textBox("TxtKod", QStringLiteral("pr01"), 10)),
      txtLogin(textBox("txtLogin", QStringLiteral("pr02"), 40)), txtFIO(textBox("txtFIO", QStringLiteral("pr04"), 40)),
      txtPass(textBox("txtPass", QStringLiteral("pr03_1"), 16)),
      txtPass2(textBox("txtPass2", QStringLiteral("pr03_2"), 16)), edtNote(new aedtbox)
{
    setObjectName(QStringLiteral("frmEditNewForm"));
    // The length limit of 10 alone would admit ten-digit codes, which can exceed a 32-bit int
    // (2147483647). The validator's top of 999999999 stops at nine digits.
    TxtKod->setValidator(new QIntValidator(0, 999999999, TxtKod));
    txtPass->setEchoMode(QLineEdit::Password);
    txtPass2->setEchoMode(QLineEdit::Password);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setControlSource(QStringLiteral("pr05"));
    edtNote->setFixedHeight(60);

    auto *form = new QFormLayout(body());
    form->addRow(QStringLiteral("Код"), TxtKod);
    form->addRow(QStringLiteral("Логин"), txtLogin);
    form->addRow(QStringLiteral("ФИО"), txtFIO);
    form->addRow(QStringLiteral("Пароль"), txtPass);
    form->addRow(QStringLiteral("Подтверждение"), txtPass2);
    form->addRow(QStringLiteral("Сведения"), edtNote);
    resize(460, 330);

    Init(caller);
    setMode(mode);
    if (Mode == u"EDIT") {
        WorkArea &list = session()->area(kList);
        // Taken while the list stands on the row being edited, so the check at OK names that row
        // whatever the current one is by then.
        m_editedRecno = list.recno();
        setCaption(QStringLiteral("Редактирование пользователя: ")
                   + list.value(QStringLiteral("v09__03")).text().trimmed());
        // An administrator's login is what everyone logs in with to repair the others.
        txtLogin->setReadOnly(list.value(QStringLiteral("v09__07")).text().trimmed() == u"A");
    } else {
        setCaption(QStringLiteral("Добавление нового пользователя"));
    }
    TxtKod->setReadOnly(!mayChangeCode);
    // Comes after the bindings and the mode are set, so the boxes open with what the caller put in
    // the variables. The casts give the braced list one common element type.
    for (BoundControl *bound : {static_cast<BoundControl *>(TxtKod), static_cast<BoundControl *>(txtLogin),
                                static_cast<BoundControl *>(txtFIO), static_cast<BoundControl *>(txtPass),
                                static_cast<BoundControl *>(txtPass2), static_cast<BoundControl *>(edtNote)})
        bound->refreshFromSource();
}

bool admin_addedituser::QueryUnload()
{
    // Only OK is checked; the close box and Cancel leave without a word.
    if (!Response.logical())
        return true;
    // Set as the last step of the lambda, so an early return, or an error the boundary stops,
    // counts as a refusal.
    bool accepted = false;
    ErrorBoundary::run(QStringLiteral("frmEditNewForm.cmdOK.Click"), [&] {
        // The checks read the variables rather than the boxes, so they judge what the bindings
        // have written there. When adding, the record number passed is 0, since the new user has
        // no row yet.
        Vars &vars = *context().vars;
        const auto problem =
            checkUserForm(vars.value(QStringLiteral("pr02")).text(), vars.value(QStringLiteral("pr04")).text(),
                          vars.value(QStringLiteral("pr03_1")).text(), vars.value(QStringLiteral("pr03_2")).text(),
                          session()->area(kList), Mode == u"EDIT" ? m_editedRecno : 0);
        if (problem) {
            // With neither an application nor a prompter no message appears, but the focus still
            // moves and the dialog still stays open.
            if (context().oapp) {
                context().oapp->ErrMessage(problem->message, Caption());
            } else if (context().prompter) {
                context().prompter->message({problem->message, Caption(), MsgIcon::Exclamation, MsgButtons::Ok, 0});
            }
            QWidget *field = problem->field == UserField::Login ? static_cast<QWidget *>(txtLogin)
                : problem->field == UserField::Name             ? static_cast<QWidget *>(txtFIO)
                : problem->field == UserField::Password         ? static_cast<QWidget *>(txtPass)
                                                                : static_cast<QWidget *>(txtPass2);
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The password is trimmed first, so " abc " yields a verifier for "abc"; a login check has
        // to trim in the same way to match.
        vars.assign(QStringLiteral("pr03"),
                    Value(makePasswordVerifier(vars.value(QStringLiteral("pr03_1")).text().trimmed())));
        accepted = true;
    });
    // OK left Response true. Kept so, the close box would run the same checks again and could not
    // dismiss a form that fails them.
    if (!accepted)
        Response = Value(false); // a later close box cancels
    return accepted;
}

} // namespace remit
