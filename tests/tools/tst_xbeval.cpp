/*
 * Runs the xbeval binary as a separate process, feeds it expressions on standard input and
 * compares its standard output line by line. One test first writes two small tables into a
 * temporary folder, then passes them and a variable on the command line; the other checks the exit
 * code for a table path that does not exist. The binary is found through REMIT_BIN_DIR, so that
 * variable must be set before the tests run.
 */
#include "platform/xbase/table/table.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace remit;

// The xbeval tool end to end: tables given with --table (the first selected), variables with
// --set, one output line per input line in the documented format.
class TestXbeval : public QObject {
    Q_OBJECT

private:
    QStringList run(const QStringList &args, const QString &input, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/xbeval"), args);
        p.write(input.toUtf8());
        // Ends the tool's input; a tool that reads to the end of its input would otherwise wait
        // until the timeout.
        p.closeWriteChannel();
        p.waitForFinished(30000);
        if (exitCode)
            *exitCode = p.exitCode();
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Without this the final newline would make split add an empty last element.
        if (out.endsWith(u'\n'))
            out.chop(1);
        return out.split(u'\n');
    }

private slots:
    void evaluatesAgainstTables()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString kinds = dir.filePath(QStringLiteral("v13.dbf"));
        const QString grid = dir.filePath(QStringLiteral("v14.dbf"));
        {
            // Both table handles go out of scope with this block, before the tool opens the same
            // files.
            auto t = Table::create(kinds,
                                   Schema{Field::character(QStringLiteral("v13__04"), 20),
                                          Field::numeric(QStringLiteral("v13__08"), 6, 2)});
            t->append({Value("pr12"), Value(0.01, 2)});
            auto g = Table::create(
                grid, Schema{Field::numeric(QStringLiteral("v14__07"), 8, 4), Field::date(QStringLiteral("v14__15"))});
            g->append({Value(1.5, 4), Value(QDate(2024, 2, 29))});
        }
        // Fields of v13, the first table given, need no alias; those of v14 carry one, with a dot
        // or an arrow. The third line gives 1.5*1234.56/100 = 18.5184, and twelve months after 29
        // February 2024 is 28 February 2025.
        const QString input =
            QStringLiteral("ALLTRIM(v13__04)\nv13__08*3\nv14.v14__07*1234.56/100\nGOMONTH(v14->v14__15,12)\n"
                           "pr05 > 1000\n$10/4\n1 +\nnosuch\n\"a\"=\"\"\n{^2024-01-02 03:04:05}\n.NULL.\n");
        int code = -1;
        const QStringList lines = run({QStringLiteral("--table"), kinds, QStringLiteral("--table"), grid,
                                       QStringLiteral("--set"), QStringLiteral("pr05=$1234.56")},
                                      input, &code);
        // Two of the lines fail to evaluate, yet the tool still answers the lines after them and
        // exits with 0.
        QCOMPARE(code, 0);
        const QStringList expected{
            QStringLiteral("C\tpr12"),
            QStringLiteral("N\t0.03"),
            QStringLiteral("N\t18.5184"),
            QStringLiteral("D\t28.02.2025"),
            QStringLiteral("L\t.T."),
            QStringLiteral("Y\t2.5"),
            QStringLiteral("ERROR\tSyntax error at position 4: unexpected end of text"),
            QStringLiteral("ERROR\tVariable 'NOSUCH' is not found."),
            QStringLiteral("L\t.T."),
            QStringLiteral("T\t02.01.2024 03:04:05"),
            QStringLiteral("X\t.NULL."),
        };
        QCOMPARE(lines, expected);
    }

    void refusesWhatItCannotOpen()
    {
        // Starts at 0 so that the 2 can only come from the process.
        int code = 0;
        run({QStringLiteral("--table"), QStringLiteral("/nonexistent/x.dbf")}, QString(), &code);
        QCOMPARE(code, 2);
    }
};

QTEST_GUILESS_MAIN(TestXbeval)
#include "tst_xbeval.moc"
