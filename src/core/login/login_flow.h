#pragma once

#include "core/login/login_users.h"

#include <QString>

namespace remit {

class CSFW;
class DataSession;

// How many presses of OK the login dialog allows. The last one checks nothing and ends the login,
// so COUNT_LOGIN presses check COUNT_LOGIN - 1 entries.
inline constexpr int COUNT_LOGIN = 3;

// What the user is told when the login exists only in rows of the older layout; it names the
// administrator's way to set a new password.
inline const QString kOlderPasswordMessage =
    QStringLiteral("Пароль пользователя записан прежней версией программы и не может быть проверен.\n"
                   "Обратитесь к администратору для установки нового пароля!\n"
                   "Администратор устанавливает его командой\n"
                   "remitctl --base <каталог программы> user set-password <логин>\n"
                   "(новый пароль вводится на стандартный ввод).");

// The login dialog's rules without its window: the presses of OK it still allows, the connection
// step and the user check of each press, and the logged-in user written into the application
// object. The typed password is only handed to the check: it is kept nowhere afterwards, and the
// password change checks the old password against the stored verifier.
class LoginFlow {
public:
    enum class Outcome {
        StayOpen, // the attempt failed after its message; the focus goes back to the login name
        Closed,   // the dialog closes with true: a user logged in, or the presses were used up
    };

    LoginFlow(CSFW &app, DataSession &session);

    // The login name the dialog offers: LastLoginUser of CONFIG.INI.
    QString lastLoginUser() const;

    // One press of OK with the typed login and password.
    Outcome pressOk(const QString &typedLogin, const QString &typedPassword);

    int countlogin = COUNT_LOGIN;
    // The values of the user found, as the dialog keeps them.
    QString muser_name;
    QString muser_role = QStringLiteral("U");
    int muser_id = 0;
    int muser_kod = 0;

private:
    CSFW &m_app;
    DataSession &m_session;
};

} // namespace remit
