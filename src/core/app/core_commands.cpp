/*
 * Carries out "user set-password LOGIN", which gives an existing user a new password without the
 * login dialog. The words are checked first, then the password is read and checked, and only then
 * are the tables touched; failed checks end the run as CommandFailure.
 */
#include "core/app/core_commands.h"

#include "core/app/command_line.h"
#include "core/app/csfw.h"
#include "core/login/login_upgrade.h"
#include "core/login/login_users.h"
#include "core/upgrade/table_upgrade.h"

#include <QFile>

#include <cstdio>

namespace remit {

namespace {

// The longest password the login dialog lets a user type.
constexpr int kLongestPassword = 16;

// Takes the first line only. The line end is removed, then blanks at both ends, so " abc " gives
// "abc" and a line of blanks counts as empty.
QString passwordFromStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw CommandFailure(CommandExit::CannotRun, QStringLiteral("the password cannot be read"));
    QByteArray line = in.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line).trimmed();
}

void setPassword(CommandContext &c, const QString &login)
{
    const QString password = passwordFromStandardInput();
    if (password.isEmpty())
        throw CommandFailure(CommandExit::CannotRun, QStringLiteral("the password must not be empty"));
    // The size counts UTF-16 units, not bytes: sixteen Cyrillic letters pass, though they take 32
    // bytes in UTF-8.
    if (password.size() > kLongestPassword)
        throw CommandFailure(CommandExit::CannotRun,
                             QStringLiteral("the password must have at most %1 characters: the login dialog "
                                            "takes no more")
                                 .arg(kLongestPassword));
    const QString basePath = c.oapp.configuration().basePath();
    // Users tables of the older layout get their verifier column first, as the next login would give it.
    UpgradeContext upgrade;
    upgrade.programDir = c.programDir;
    upgrade.basePath = basePath;
    upgrade.session = &c.session;
    upgradeUsers(upgrade);

    LoginUser user;
    if (!setUserPassword(c.session, basePath, login, password, &user))
        throw CommandFailure(CommandExit::CannotRun, QStringLiteral("no live user ") + login.trimmed().toUpper());
    c.out.write(JsonLine()
                    .text(QStringLiteral("user"), login.trimmed().toUpper())
                    .number(QStringLiteral("v09__01"), qint64(user.id)));
}

// No option is read here, so done() refuses every word starting with "--" before the usage check.
// The count is tested first, which keeps words[0] and words[1] within the list.
void runUser(CommandContext &c)
{
    const QStringList words = c.args.positional();
    c.args.done();
    if (words.size() != 2 || words[0] != QLatin1String("set-password"))
        throw CommandFailure(CommandExit::CannotRun, QStringLiteral("usage: user set-password LOGIN"));
    setPassword(c, words[1]);
}

} // namespace

void registerCoreCommands(CommandRegistry &registry)
{
    registry.add(QStringLiteral("user"), QStringLiteral("set-password LOGIN   (the password on standard input)"),
                 runUser);
}

} // namespace remit
