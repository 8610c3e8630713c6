// dbfdump PATH: prints a table's structure and then its rows, one JSON object a line.
// Opens the table shared, so it can look into tables other workstations are using.

#include "dbfdump/dbf_dump.h"

#include "platform/xbase/xbase_error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dbfdump PATH\n");
        return 2;
    }
    try {
        remit::TableOptions options;
        options.mode = remit::OpenMode::Shared;
        options.keyBinder = [](const QString &, const remit::Schema &, const char *) { return remit::KeyFunction(); };
        const auto table = remit::Table::open(args.at(1), options);
        std::fputs(remit::dumpStructure(*table).constData(), stdout);
        std::fputc('\n', stdout);
        const qint64 count = table->recordCount();
        for (qint64 r = 1; r <= count; ++r) {
            std::fputs(remit::dumpRecord(*table, r).constData(), stdout);
            std::fputc('\n', stdout);
        }
    } catch (const remit::XbaseError &e) {
        std::fprintf(stderr, "dbfdump: %s\n", qPrintable(e.message()));
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
