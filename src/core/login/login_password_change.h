#pragma once

#include <QString>

#include <functional>

namespace remit {

class CSFW;
class DataSession;
class Vars;

// What the password dialog collected.
struct TypedPasswords {
    QString oldPassword;  // prOldPassword
    QString newPassword;  // prPassword
    QString confirmation; // prPassword1
};

// The checks and the write after the dialog's OK, each failure shown with the application's
// warning box under its default caption, ending the change:
//   the logged-in user's row (v09__01 = User_ID) is read; without one nothing happens, silently;
//   the old password must be accepted by that row's verifier, else "Пароль не верен!";
//   the new password and its confirmation, trimmed, must be equal, else "Пароль и его
//   подтверждения не равны";
//   the new password must not be empty, else "Пароль не может быть пустым!";
//   the row is locked (with the session's retry), else "EDIT: Ошибка блокировки v09.dbf!", and
//   its verifier replaced by one of the new password.
// Throws XbaseError when v09 cannot be opened or written.
void applyPasswordChange(CSFW &app, DataSession &session, const QString &basePath, const TypedPasswords &typed);

// The dialog frmSetPassword: runs modally over the private variables prOldPassword, prPassword
// and prPassword1 with the user's full name; true on OK.
using PasswordDialog = std::function<bool(const QString &userName)>;

// The menu's "Смена пароля": the three variables start empty, the dialog opens, Cancel ends it
// with nothing written, OK runs the checks above.
void ChangePassword(CSFW &app, DataSession &session, Vars &vars, const PasswordDialog &dialog);

} // namespace remit
