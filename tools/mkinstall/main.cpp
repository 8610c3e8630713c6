// mkinstall TARGET [--from DIR] [--admin-password PASSWORD]: makes a runnable installation directory
// from the default installation (install/ of the source tree, or DIR), or completes an existing one
// without touching what it already holds. An installation without an administrator who can log in
// gets one, ADMIN, with the given password ("-" reads it from the first line of the standard input),
// or with a generated one that is printed once.

#include "installation_builder.h"

#include "core/login/login_admin.h"
#include "core/login/login_password.h"
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <stdexcept>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString source = QStringLiteral(REMIT_INSTALL_SOURCE);
    const int from = args.indexOf(QStringLiteral("--from"));
    if (from >= 0 && from + 1 < args.size()) {
        source = args.at(from + 1);
        args.remove(from, 2);
    }
    QString adminPassword;
    const int admin = args.indexOf(QStringLiteral("--admin-password"));
    if (admin >= 0 && admin + 1 < args.size()) {
        adminPassword = args.at(admin + 1);
        args.remove(admin, 2);
        if (adminPassword == QLatin1String("-"))
            adminPassword = QTextStream(stdin).readLine();
    }
    QTextStream err(stderr);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err << "usage: mkinstall TARGET [--from DIR] [--admin-password PASSWORD|-]\n";
        return 2;
    }

    QString adminLine;
    remit::InstallationBuilder builder(source, args.first(), QDateTime::currentDateTime());
    // The test of interrupted installations stops the installer at each of its steps in turn.
    builder.stopAtStep(qEnvironmentVariableIntValue("REMIT_MKINSTALL_STOP_AT_STEP"));
    try {
        builder.run();
        const bool generated = adminPassword.trimmed().isEmpty();
        if (generated)
            adminPassword = remit::generatePassword();
        const QString v09 = builder.basePath() + QLatin1Char('/')
            + remit::Paths::findEntry(builder.basePath(), QStringLiteral("v09.dbf"));
        switch (remit::ensureFirstAdministrator(v09, adminPassword)) {
        case remit::FirstAdmin::Kept: adminLine = QStringLiteral("administrator: kept as it is"); break;
        case remit::FirstAdmin::Created:
        case remit::FirstAdmin::PasswordSet:
            adminLine = generated ? QStringLiteral("administrator %1: password %2 (shown this once)")
                                        .arg(remit::kFirstAdminLogin, adminPassword)
                                  : QStringLiteral("administrator %1: password set").arg(remit::kFirstAdminLogin);
            break;
        }
    } catch (const std::exception &e) {
        err << "mkinstall: " << QString::fromStdString(e.what()) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    for (const QString &line : builder.report())
        out << line << "\n";
    out << adminLine << "\n";
    return 0;
}
