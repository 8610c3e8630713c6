// mkinstall TARGET [--from DIR]: makes a runnable installation directory from the default
// installation (install/ of the source tree, or DIR), or completes an existing one without
// touching what it already holds.

#include "installation_builder.h"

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
    QTextStream err(stderr);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err << "usage: mkinstall TARGET [--from DIR]\n";
        return 2;
    }

    remit::InstallationBuilder builder(source, args.first(), QDateTime::currentDateTime());
    try {
        builder.run();
    } catch (const std::exception &e) {
        err << "mkinstall: " << QString::fromStdString(e.what()) << "\n";
        return 1;
    }
    QTextStream out(stdout);
    for (const QString &line : builder.report())
        out << line << "\n";
    return 0;
}
