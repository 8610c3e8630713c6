#include "app/program.h"

#include <QByteArray>
#include <QtGlobal>

int main(int argc, char *argv[])
{
    // With TZ unset the C library looks at the zone file again at every local-time conversion, which
    // costs microseconds per date-time read from a table; naming the same file once lets it keep it.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    return remit::runProgram(argc, argv);
}
