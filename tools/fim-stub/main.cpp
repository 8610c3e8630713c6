// fim-stub: a stand-in for the central accounting server, for tests and demonstrations. It listens on
// 127.0.0.1 only, answers each request as its script says and logs every frame it receives.

#include "tools/fim-stub/stub_script.h"
#include "tools/fim-stub/stub_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace remit::stub;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in central server on 127.0.0.1. With --port 0 it picks a free port and prints it as the "
                       "first line of standard output.\n\n")
        + scriptHelp());
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0: a free one)."), QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("script"), QStringLiteral("The script of answers."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("log"),
                      QStringLiteral("Where the received frames go (standard error when not given)."),
                      QStringLiteral("FILE")});
    // Handles --help and unknown options itself by printing a message and ending the process, so
    // the code below sees a well-formed command line.
    parser.process(app);

    QTextStream err(stderr);
    // The parser treats every option as optional, so the two required ones are checked here. Bad
    // arguments and unusable files exit with 2, a failure to listen with 1.
    if (!parser.isSet(QStringLiteral("port")) || !parser.isSet(QStringLiteral("script"))) {
        err << "fim-stub: --port and --script are required (see --help)\n";
        return 2;
    }
    bool portOk = false;
    // toInt gives 0 for text that is no number, and 0 is a valid request for a free port; portOk
    // tells the two apart.
    const int port = parser.value(QStringLiteral("port")).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        err << "fim-stub: bad port\n";
        return 2;
    }
    QFile scriptFile(parser.value(QStringLiteral("script")));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        err << "fim-stub: cannot read " << scriptFile.fileName() << '\n';
        return 2;
    }
    QString problem;
    const auto script = parseScript(QString::fromUtf8(scriptFile.readAll()), &problem);
    if (!script) {
        err << "fim-stub: " << scriptFile.fileName() << ": " << problem << '\n';
        return 2;
    }

    // Declared before the stream and the server, because the stream writes through this file and
    // the server keeps a reference to the stream.
    QFile logFile;
    if (parser.isSet(QStringLiteral("log"))) {
        logFile.setFileName(parser.value(QStringLiteral("log")));
        // Append keeps the lines of earlier runs in the same log.
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            err << "fim-stub: cannot write " << logFile.fileName() << '\n';
            return 2;
        }
    } else {
        logFile.open(stderr, QIODevice::WriteOnly);
    }
    QTextStream log(&logFile);
    log.setEncoding(QStringConverter::Utf8);

    StubServer server(*script, log);
    if (!server.listen(port)) {
        err << "fim-stub: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    // Printed once the socket is listening, so whoever reads this line can connect at once. The
    // flush is needed because piped output is buffered and run() never returns.
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    server.run();
}
