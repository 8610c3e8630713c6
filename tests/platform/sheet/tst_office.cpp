/*
 * Checks how long an office process lives: until stop() when the program started it, no longer
 * than the program itself, and past its users when it is shared. The cases take the process group
 * from Office and count its live members in /proc, so they see what the system runs and not what
 * the wrapper believes. Ending takes time, so they poll for zero.
 */
#include "platform/sheet/application.h"
#include "platform/sheet/office.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/worksheet.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace remit::sheet;

// Live (not zombie) processes of a process group, read from /proc.
static int liveMembers(int group)
{
    int n = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; such entries are skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid pgrp ...: the command may hold blanks, so read after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // "7 (a b) S 1 7" is cut to "S 1 7": state, parent, group. A zombie has already ended and
        // only waits to be reaped.
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            ++n;
    }
    return n;
}

class TestOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every case here starts offices of its own.
        qunsetenv("REMIT_SHEET_OFFICE");
    }

    void stopEndsTheOffice()
    {
        Office &office = Office::instance();
        office.ensureRunning();
        // Read before stop(), since the count afterwards needs the old group.
        const int group = office.processGroup();
        QVERIFY(group > 0);
        QVERIFY(liveMembers(group) > 0);
        {
            Application app;
            app.addWorkbook().sheet(1).cell(1, 1).setValue(1);
        }
        office.stop();
        QVERIFY(!office.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(liveMembers(group), 0, 10000);
        // The next use starts a fresh one.
        Application again;
        QCOMPARE(again.addWorkbook().sheetCount(), 1);
        QVERIFY(office.processGroup() != group);
        office.stop();
    }

    void officeGoesWithTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("killed outright") << "kill";
        QTest::newRow("aborted") << "abort";
        QTest::newRow("plain exit") << "exit";
    }
    // The child prints its office's group before it ends. After SIGKILL none of its own code runs,
    // so the office must go without its help.
    void officeGoesWithTheProgram()
    {
        QFETCH(QString, how);
        QProcess program;
        program.start(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/sheet_office"),
                      {QStringLiteral("die"), how});
        QVERIFY(program.waitForFinished(90000));
        const int group = program.readAllStandardOutput().trimmed().toInt();
        // Empty or unreadable output turns into 0 and fails here.
        QVERIFY2(group > 0, program.readAllStandardError().constData());
        QTRY_COMPARE_WITH_TIMEOUT(liveMembers(group), 0, 15000);
    }

    void sharedOfficeOutlivesItsUsers()
    {
        QTemporaryDir dir;
        Office::startDetached(dir.path());
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(Office::stateFileName())));
        // Set before the first use below, so that Application joins the shared office instead of
        // starting one.
        qputenv("REMIT_SHEET_OFFICE", dir.path().toLocal8Bit());
        Office &office = Office::instance();
        {
            Application app;
            QCOMPARE(app.addWorkbook().sheetCount(), 1);
        }
        const int group = office.processGroup();
        // For a shared office stop() only lets go of it; stopDetached() ends the processes and
        // removes the state file.
        office.stop();
        QVERIFY(liveMembers(group) > 0);
        Office::stopDetached(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(liveMembers(group), 0, 10000);
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(Office::stateFileName())));
        qunsetenv("REMIT_SHEET_OFFICE");
    }
};

QTEST_GUILESS_MAIN(TestOffice)
#include "tst_office.moc"
