#pragma once

#include "ui/window/edit_form.h"

namespace remit {

class CSFW;
class labelbase;
class txtbase;

// The password dialog frmSetPassword: the old password, the new one and its confirmation, each
// bound to its private variable of the caller (prOldPassword, prPassword, prPassword1).
class admin_changepassword : public edit_form {
    Q_OBJECT
public:
    explicit admin_changepassword(const UiContext &context);

    // The caption names the user whose password changes.
    bool Init(const QString &userName);
    // Opens the dialog modally over the caller's variables; true on OK.
    static bool execute(const UiContext &context, const QString &userName);

    labelbase *lblOldPassword;
    txtbase *txtOldPassword;
    labelbase *lblNewPassword;
    txtbase *txtNewPassword;
    labelbase *lblNewPasswordConf;
    txtbase *txtNewPasswordConf;
};

// The menu's "Смена пароля" with this dialog, in the program's main data session.
void runPasswordChange(const UiContext &context);

} // namespace remit
