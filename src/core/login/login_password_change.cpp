#include "core/login/login_password_change.h"

#include "core/app/csfw.h"
#include "core/login/login_password.h"
#include "core/login/login_users.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

namespace remit {

void applyPasswordChange(CSFW &app, DataSession &session, const QString &basePath, const TypedPasswords &typed)
{
    const UsersTable users(session, basePath);
    const qint64 recno = users.findById(app.User_ID);
    if (recno == 0)
        return;
    const int column = users.field(kVerifierField);
    const auto storedVerifier = [&] {
        return column < 0 ? QString() : users.source().value(recno, column).text().trimmed();
    };

    const QString verifier = storedVerifier();
    if (!passwordMatches(verifier, typed.oldPassword)) {
        app.ErrMessage(QStringLiteral("Пароль не верен!"));
        return;
    }
    const QString newPassword = typed.newPassword.trimmed();
    if (newPassword != typed.confirmation.trimmed()) {
        app.ErrMessage(QStringLiteral("Пароль и его подтверждения не равны"));
        return;
    }
    if (newPassword.isEmpty()) {
        app.ErrMessage(QStringLiteral("Пароль не может быть пустым!"));
        return;
    }
    // The hash takes a moment; it is made before the row is locked, so the lock is short.
    const QString next = makePasswordVerifier(newPassword);
    if (!users.source().lockRecord(recno)) {
        app.ErrMessage(QStringLiteral("EDIT: Ошибка блокировки v09.dbf!"));
        return;
    }
    // An administrator may have set another password since the row was read: the old password
    // must still be this row's.
    if (storedVerifier() != verifier && !passwordMatches(storedVerifier(), typed.oldPassword)) {
        users.source().unlock();
        app.ErrMessage(QStringLiteral("Пароль не верен!"));
        return;
    }
    writePasswordVerifier(users.source(), recno, next);
    users.source().unlock();
}

void ChangePassword(CSFW &app, DataSession &session, Vars &vars, const PasswordDialog &dialog)
{
    PrivateFrame frame(vars);
    const QString names[] = {QStringLiteral("prOldPassword"), QStringLiteral("prPassword"),
                             QStringLiteral("prPassword1")};
    for (const QString &name : names)
        frame.set(name, Value(QString()));
    if (!dialog(app.User_Name))
        return;
    TypedPasswords typed{vars.value(names[0]).text(), vars.value(names[1]).text(), vars.value(names[2]).text()};
    // The typed texts do not outlive the check.
    for (const QString &name : names)
        vars.assign(name, Value(QString()));
    applyPasswordChange(app, session, app.configuration().basePath(), typed);
}

} // namespace remit
