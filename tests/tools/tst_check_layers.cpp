/*
 * Plants source files in a temporary tree, runs the check-layers script on it with python3, and
 * judges the exit code and the lines on standard output. A violation row expects code 1 and a
 * single report, the clean tree code 0 and no output. REMIT_SOURCE_DIR must name the source tree,
 * as the script is found through it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The include check of scripts/test on small planted trees: each include against the dependency
// order is named by file and line, and a tree that keeps the order passes.
class TestCheckLayers : public QObject {
    Q_OBJECT

private:
    // Writes `text` to src/`path` under the temporary root, making the folders on the way. The
    // file is closed when f goes out of scope, so its contents are written before the checker
    // starts.
    static void plant(const QTemporaryDir &dir, const QString &path, const QByteArray &text)
    {
        const QString full = dir.filePath(QStringLiteral("src/") + path);
        QVERIFY(QDir().mkpath(QFileInfo(full).path()));
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Replaces `lines` with the non-empty lines of standard output, so the newline after the last
    // report adds no entry. Standard error is not passed on.
    static int run(const QString &root, QStringList *lines)
    {
        QProcess p;
        p.start(QStringLiteral("python3"),
                {qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/scripts/check-layers"),
                 QStringLiteral("--root"), root});
        p.waitForFinished(60000);
        *lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return p.exitCode();
    }

private slots:
    // Each expected text is the start of a report: the path from the root, a line number counted
    // from 1, and the kind of violation.
    void violations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("widget in core") << "core/money/a.cpp" << QByteArray("#include <QString>\n#include <QWidget>\n")
                                        << "src/core/money/a.cpp:2: widget header <QWidget>";
        QTest::newRow("gui in a headless subsystem")
            << "transfers/fees.h" << QByteArray("#include <QColor>\n") << "src/transfers/fees.h:1: GUI header <QColor>";
        QTest::newRow("module path") << "platform/xbase/x.h" << QByteArray("#include <QtWidgets/QLabel>\n")
                                     << "src/platform/xbase/x.h:1: widget header";
        QTest::newRow("core includes ui") << "core/app/b.h" << QByteArray("\n#include \"ui/window/aform.h\"\n")
                                          << "src/core/app/b.h:2: core includes";
        QTest::newRow("headless top includes its forms")
            << "transfers/c.cpp" << QByteArray("#include \"transfers/forms/per_addedit.h\"\n")
            << "src/transfers/c.cpp:1: transfers includes";
        QTest::newRow("another subsystem's forms")
            << "exchange/forms/d.cpp" << QByteArray("#include \"transfers/forms/spr_per.h\"\n")
            << "src/exchange/forms/d.cpp:1: exchange/forms includes";
        QTest::newRow("platform includes core")
            << "platform/report/e.cpp" << QByteArray("#include \"core/app/csfw.h\"\n")
            << "src/platform/report/e.cpp:1: platform/report includes";
    }
    void violations()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        plant(dir, file, text);
        QStringList lines;
        QCOMPARE(run(dir.path(), &lines), 1);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(expected), qPrintable(lines.first()));
    }

    void orderKeptPasses()
    {
        QTemporaryDir dir;
        plant(dir, "core/money/a.cpp", "#include \"platform/xbase/value.h\"\n#include <QString>\n#include <vector>\n");
        plant(dir, "ui/grid/b.cpp", "#include \"core/money/a.h\"\n#include <QWidget>\n");
        // The quoted headers are not planted, so the tree must pass without them being found.
        // Widget headers are accepted here in ui, in a forms folder and in the report preview.
        plant(dir, "transfers/c.cpp", "#include \"exchange/central/fim_send.h\"\n#include \"core/app/csfw.h\"\n");
        plant(dir, "transfers/forms/d.cpp",
              "#include \"transfers/c.h\"\n#include \"ui/window/aform.h\"\n#include <QDialog>\n");
        plant(dir, "app/program.cpp", "#include \"transfers/forms/d.h\"\n#include \"shell/main_window.h\"\n");
        plant(dir, "platform/report/preview/p.cpp", "#include \"platform/report/r.h\"\n#include <QPrintDialog>\n");
        QStringList lines;
        QCOMPARE(run(dir.path(), &lines), 0);
        QVERIFY(lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCheckLayers)
#include "tst_check_layers.moc"
