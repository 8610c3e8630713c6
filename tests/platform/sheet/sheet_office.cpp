// Starts and stops the office that the sheet tests share, and plays a program that dies with an
// office running, for the test that checks the office goes with it.
//
//   sheet_office start DIR   start a detached office, write DIR/office.state
//   sheet_office stop DIR    stop the office DIR/office.state names
//   sheet_office die HOW     start an office of our own, print its process group, then end by
//                            HOW: "kill" (SIGKILL, no handler runs), "abort", "exit"

#include "platform/sheet/application.h"
#include "platform/sheet/office.h"
#include "platform/sheet/sheet_error.h"
#include "platform/sheet/workbook.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace remit::sheet;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: sheet_office start|stop DIR | die kill|abort|exit\n");
        return 2;
    }
    try {
        if (args[1] == QLatin1String("start")) {
            Office::startDetached(args[2]);
            return 0;
        }
        if (args[1] == QLatin1String("stop")) {
            Office::stopDetached(args[2]);
            return 0;
        }
        if (args[1] == QLatin1String("die")) {
            ::unsetenv("REMIT_SHEET_OFFICE");
            Application sheets;
            sheets.addWorkbook();
            std::printf("%d\n", int(Office::instance().processGroup()));
            std::fflush(stdout);
            if (args[2] == QLatin1String("kill"))
                ::kill(::getpid(), SIGKILL);
            if (args[2] == QLatin1String("abort"))
                std::abort();
            std::exit(0);
        }
    } catch (const SheetError &e) {
        std::fprintf(stderr, "sheet_office: %s\n", e.what());
        return 1;
    }
    return 2;
}
