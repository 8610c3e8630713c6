/*
 * Carries out one press of OK: it counts the press, connects, checks the user and on success signs
 * them in. The login name goes into the application object before the connection is made, and the
 * remaining user values follow only after the check accepts them.
 */
#include "core/login/login_flow.h"

#include "core/app/config.h"
#include "core/app/csfw.h"
#include "core/app/ini_access.h"

namespace remit {

namespace {

const QString kFatal = QStringLiteral("ОШИБКА!!!");

} // namespace

LoginFlow::LoginFlow(CSFW &app, DataSession &session) : m_app(app), m_session(session) {}

QString LoginFlow::lastLoginUser() const
{
    return readIniValue(m_app.programDir(), ConfigKeys::LastLoginUser, ConfigKeys::Options, SQLINIFILE);
}

LoginFlow::Outcome LoginFlow::pressOk(const QString &typedLogin, const QString &typedPassword)
{
    // The count goes 3, 2, 1, 0: two presses are checked and the third closes with the login
    // cleared. A failed connection uses up a press too.
    if (--countlogin <= 0) {
        m_app.User_Login.clear();
        m_app.Login_Pass.clear();
        return Outcome::Closed;
    }
    m_app.User_Login = typedLogin.trimmed().toUpper();
    if (!m_app.Sql_Connect())
        return Outcome::StayOpen;

    LoginUser user;
    const LoginCheck check =
        checkUser(m_session, m_app.configuration().basePath(), m_app.User_Login, typedPassword, &user);
    if (check != LoginCheck::Accepted) {
        m_app.ErrMessage(check == LoginCheck::OlderPassword
                             ? kOlderPasswordMessage
                             : QStringLiteral("Не найден пользователь или неверно указан пароль!"),
                         kFatal);
        return Outcome::StayOpen;
    }
    muser_name = user.name;
    muser_role = user.role;
    muser_id = user.id;
    muser_kod = user.kod;
    signIn(m_app, user);
    // Saved only after an accepted login, so a mistyped name is not offered next time.
    saveIniValue(m_app.programDir(), ConfigKeys::LastLoginUser, ConfigKeys::Options, m_app.User_Login, SQLINIFILE);
    return Outcome::Closed;
}

} // namespace remit
