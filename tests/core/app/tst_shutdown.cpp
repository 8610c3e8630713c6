/*
 * Checks the way out of the program in three layers: the questions of confirmShutdown, the file
 * clearing of deleteWorkFiles, and OnShutdown, which joins them with hiding and showing the
 * windows. Answers are queued in a scripted prompter before the call, and the checks and the fake
 * desktop note what was called and in which order. Tests that touch files work in a temporary
 * folder of their own.
 */
#include "core/app/csfw.h"
#include "core/app/shutdown.h"
#include "fake_desktop.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

const QString kLavit = QStringLiteral("Не передана информация в ЛАВИТ. Завершить работу?");
const QString kShm = QStringLiteral("Не передана информация для ШМО. Завершить работу?");
const QString kPlain = QStringLiteral("Завершить работу?");
// Yes/No with the question icon; 256 marks No as the preselected button.
constexpr int kDefaultNo = 4 + 32 + 256;
// Without 256 the first button, Yes, stays preselected. The two values are 36 here and 292 for the
// warnings.
constexpr int kDefaultYes = 4 + 32;

// Only a capital Y means yes; other text counts as No.
MsgResult answerOf(const QString &letter)
{
    return letter == u"Y" ? MsgResult::Yes : MsgResult::No;
}

} // namespace

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    // Every row: the mode, what is pending, the answers given in turn, the questions that must
    // appear, which tests ran, and whether the program quits.
    void decisionTable_data()
    {
        // The values of each row below are streamed in the order of these columns, and their types
        // must match, or QTest stops the run.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("lavitPending");
        QTest::addColumn<bool>("shmPending");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("tests");
        QTest::addColumn<bool>("quits");
        // The full run of tests in the order they are expected; a shorter list in a row means that
        // an answer or the mode ended the testing early.
        const QStringList all{"lavit_chk", "lavit_check", "shm_check"};
        const QStringList none;
        // Both things are pending in the client rows, yet no test runs and no warning appears:
        // mode 1 goes straight to the plain question.
        QTest::newRow("client: plain yes")
            << 1 << true << true << QStringList{"Y"} << QStringList{kPlain} << none << true;
        QTest::newRow("client: plain no")
            << 1 << true << true << QStringList{"N"} << QStringList{kPlain} << none << false;
        QTest::newRow("office, nothing pending, yes")
            << 0 << false << false << QStringList{"Y"} << QStringList{kPlain} << all << true;
        QTest::newRow("office, nothing pending, no")
            << 0 << false << false << QStringList{"N"} << QStringList{kPlain} << all << false;
        // The first No settles the matter, so shm_check must not run although its information is
        // pending too.
        QTest::newRow("ЛАВИТ no: ШМО not tested") << 0 << true << true << QStringList{"N"} << QStringList{kLavit}
                                                  << QStringList{"lavit_chk", "lavit_check"} << false;
        // Yes to a warning stands in for the plain question, which is asked only when nothing was
        // pending.
        QTest::newRow("ЛАВИТ yes, ШМО clear: quits without final")
            << 0 << true << false << QStringList{"Y"} << QStringList{kLavit} << all << true;
        QTest::newRow("ЛАВИТ yes, ШМО yes")
            << 0 << true << true << QStringList{"Y", "Y"} << QStringList{kLavit, kShm} << all << true;
        QTest::newRow("ЛАВИТ yes, ШМО no")
            << 0 << true << true << QStringList{"Y", "N"} << QStringList{kLavit, kShm} << all << false;
        QTest::newRow("ШМО alone, yes") << 0 << false << true << QStringList{"Y"} << QStringList{kShm} << all << true;
        QTest::newRow("ШМО alone, no") << 0 << false << true << QStringList{"N"} << QStringList{kShm} << all << false;
        QTest::newRow("-1 is a post office") << -1 << true << false << QStringList{"N"} << QStringList{kLavit}
                                             << QStringList{"lavit_chk", "lavit_check"} << false;
    }
    void decisionTable()
    {
        QFETCH(int, mode);
        QFETCH(bool, lavitPending);
        QFETCH(bool, shmPending);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, tests);
        QFETCH(bool, quits);
        test::ScriptedPrompter prompter;
        // The answers are queued up front and handed out in turn, so their number in a row equals
        // the number of questions.
        for (const QString &a : answers)
            prompter.answer(answerOf(a));
        QStringList ran;
        PendingChecks checks;
        // This test reports true in every row; only the fact and the place of its call are
        // checked.
        checks.lavit_chk = [&] {
            ran << "lavit_chk";
            return true;
        };
        // A check returns true when nothing is pending, hence the negation of the column.
        checks.lavit_check = [&] {
            ran << "lavit_check";
            return !lavitPending;
        };
        checks.shm_check = [&] {
            ran << "shm_check";
            return !shmPending;
        };
        QCOMPARE(confirmShutdown(mode, checks, prompter), quits);
        QCOMPARE(prompter.messages(), questions);
        QCOMPARE(ran, tests);
        for (const auto &shown : prompter.shown()) {
            QCOMPARE(shown.caption, QStringLiteral("ВНИМАНИЕ!"));
            // A warning about pending information preselects No, so that a careless Enter keeps
            // the program open; the plain question preselects Yes.
            QCOMPARE(shown.type, shown.text == kPlain ? kDefaultYes : kDefaultNo);
        }
    }

    void onlyWorkFilesAreDeleted()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("TEMP"));
        // The first four must go, whatever the case of the extension. A name that is just tmp has
        // no extension, and x.tmp.zip ends in another one, so both stay.
        const QStringList names{"a.cdx", "B.CDX", "c.bak", "d.tmp", "keep.dbf", "keep.txt", "tmp", "x.tmp.zip"};
        for (const QString &n : names) {
            QFile f(dir.filePath("TEMP/" + n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkpath("TEMP/sub"));
        QFile inner(dir.filePath("TEMP/sub/e.tmp"));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();
        deleteWorkFiles(dir.filePath("TEMP"));
        // Lists plain files only, so the folder sub does not show up; its content is tested
        // separately below.
        QStringList left = QDir(dir.filePath("TEMP")).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList{"keep.dbf", "keep.txt", "tmp", "x.tmp.zip"}));
        // The clearing does not go down into subfolders.
        QVERIFY(QFile::exists(dir.filePath("TEMP/sub/e.tmp")));
        deleteWorkFiles(dir.filePath("MISSING")); // a missing folder is no error
    }

    void exitRoutineEffects_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("filesLeft");
        // The windows are hidden before the question. Yes leaves them hidden and clears the work
        // files; No shows them again and keeps the files.
        QTest::newRow("yes") << "Y" << true << QStringList{"hide"} << false;
        QTest::newRow("no") << "N" << false << QStringList{"hide", "show"} << true;
    }
    void exitRoutineEffects()
    {
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        QFETCH(QStringList, events);
        QFETCH(bool, filesLeft);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("Temp")); // found whatever the case of its name
        QFile work(dir.filePath("Temp/sort.cdx"));
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.close();
        test::ScriptedPrompter prompter;
        prompter.answer(answerOf(answer));
        test::FakeDesktop desktop;
        CsfwServices s;
        s.prompter = &prompter;
        s.desktop = &desktop;
        CSFW app(dir.path(), s);
        // LocalPath carries a closing slash, unlike the folder given to the constructor.
        app.LocalPath = dir.path() + "/";
        // Mode 1 asks the plain question alone, so one queued answer is enough and the empty set
        // of checks is not consulted.
        app.ClientMode = 1;
        QCOMPARE(OnShutdown(&app, {}), quits);
        QCOMPARE(desktop.events, events);
        QCOMPARE(QFile::exists(dir.filePath("Temp/sort.cdx")), filesLeft);
    }

    // An exception from a check must pass through to the caller, but only after the hidden windows
    // are shown again. No question has been asked by then.
    void failingTestGivesTheWindowsBack()
    {
        QTemporaryDir dir;
        test::ScriptedPrompter prompter;
        test::FakeDesktop desktop;
        CsfwServices s;
        s.prompter = &prompter;
        s.desktop = &desktop;
        CSFW app(dir.path(), s);
        PendingChecks checks;
        checks.lavit_check = []() -> bool { throw std::runtime_error("File 'v20.dbf' does not exist."); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OnShutdown(&app, checks));
        QCOMPARE(desktop.events, (QStringList{"hide", "show"}));
        QVERIFY(prompter.messages().isEmpty());
    }

    // Without an application there is nothing to ask or hide, and the answer is to quit.
    void noApplicationObjectQuitsAtOnce() { QVERIFY(OnShutdown(nullptr, {})); }
};

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
