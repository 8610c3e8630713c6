// remitctl: the program's headless operations on an installation, for administrators' scripts and
// for checks that need no window. The commands run the same code as the windows.

#include "remitctl/remitctl_run.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QtGlobal>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Reports are rendered into files, never shown: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    // Qt wants a private runtime folder and says so on the error stream, which scripts read.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toUtf8() + "/remitctl-runtime-" + QByteArray::number(getuid());
        if (mkdir(dir.constData(), 0700) == 0 || errno == EEXIST)
            qputenv("XDG_RUNTIME_DIR", dir);
    }
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    QGuiApplication app(argc, argv);
    return remit::runRemitctl(app.arguments().mid(1));
}
