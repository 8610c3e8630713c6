// The program on an installation as mkinstall makes it: the start creates the grid-layout table,
// and the exit routine's questions follow the real confirmed-lists table of BASE\.

#include "core/app/csfw.h"
#include "core/app/fake_desktop.h"
#include "core/app/lavit_check.h"
#include "core/app/shutdown.h"
#include "platform/os/paths.h"
#include "platform/os/single_instance.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// The exit questions in full. The plain one is also the ending of the other two, so the test
// compares whole strings, not fragments.
const QString kLavit = QStringLiteral("Не передана информация в ЛАВИТ. Завершить работу?");
const QString kShm = QStringLiteral("Не передана информация для ШМО. Завершить работу?");
const QString kPlain = QStringLiteral("Завершить работу?");

// Runs mkinstall into `dir` and then puts the program beside its files. False means that the tool
// did not finish in two minutes, that it reported an error, or that the copy failed.
bool makeInstallation(const QString &dir)
{
    QProcess p;
    p.start(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/mkinstall"),
            {dir, QStringLiteral("--from"), qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    const QString program = dir + QStringLiteral("/remit");
    // QFile::copy does not overwrite, so a "remit" already in the directory makes this fail. The
    // owner's execute right is added because the test starts this copy.
    return QFile::copy(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/remit"), program)
        && QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
}

// A confirmed list (state 1) that no exchange file has carried yet (stamp 0).
void addConfirmedList(const QString &dir)
{
    TableOptions options;
    options.mode = OpenMode::Shared;
    std::unique_ptr<Table> v20 = Table::open(Paths(dir).findExisting(QStringLiteral("BASE\\v20.dbf")), options);
    // The blank row is appended first, because setValue needs its record number. The table object
    // goes away on return, before the exit check opens the table through its own session.
    const qint64 recno = v20->append({});
    v20->setValue(recno, v20->schema().indexOf(QStringLiteral("v20__99")), Value(1));
    v20->setValue(recno, v20->schema().indexOf(QStringLiteral("v20__15")), Value(0));
}

} // namespace

// A new installation is made for every test row, so no row sees tables or work files left by
// another. The runtime directory is shared and lasts as long as the test object.
class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

private slots:
    void startCreatesTheGridLayoutTable()
    {
        QTemporaryDir dir;
        QVERIFY(makeInstallation(dir.path()));
        // Shows that mkinstall does not deliver the table, so finding it later proves that the
        // program made it.
        QVERIFY(!QFile::exists(dir.filePath("DATA/GRDSTYLE.DBF")));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("REMIT_NO_GUI_BOXES", "1");
        // A private runtime directory keeps this start apart from whatever runs in the user's own
        // session.
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        program.setProcessEnvironment(env);
        program.start(dir.filePath("remit"), {});
        QVERIFY(program.waitForStarted());
        // The program works in parallel with the test, so both files are polled for. The index
        // gets its own wait, as the table's presence says nothing about it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("DATA/GRDSTYLE.DBF")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("DATA/GRDSTYLE.cdx")), 20000);
        // Creating the table must not be followed by an exit: the program has to be up still.
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        // Waiting for the end leaves the table to the test alone and makes the error output read
        // below complete.
        program.waitForFinished();
        TableOptions options;
        options.mode = OpenMode::Shared;
        std::unique_ptr<Table> table = Table::open(dir.filePath("DATA/GRDSTYLE.DBF"), options);
        QCOMPARE(table->tagNames(), (QStringList{"IND", "NAME"}));
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()).contains(u"ВНИМАНИЕ"), false);
    }

    void exitQuestionsFollowTheTables_data()
    {
        // A row gives what is pending, the answers in the order they are used, the exact list of
        // questions expected and whether the program may quit. One question too many or too few
        // fails the row.
        QTest::addColumn<bool>("listPending");
        QTest::addColumn<bool>("shmPending");
        QTest::addColumn<QList<MsgResult>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("quits");
        using Answers = QList<MsgResult>;
        QTest::newRow("nothing pending") << false << false << Answers{MsgResult::Yes} << QStringList{kPlain} << true;
        // Both are pending, but the first No ends the matter and the ШМО question is not asked.
        QTest::newRow("ЛАВИТ: No") << true << true << Answers{MsgResult::No} << QStringList{kLavit} << false;
        QTest::newRow("ЛАВИТ: Yes, nothing for ШМО")
            << true << false << Answers{MsgResult::Yes} << QStringList{kLavit} << true;
        QTest::newRow("ЛАВИТ: Yes, ШМО: No")
            << true << true << Answers{MsgResult::Yes, MsgResult::No} << QStringList{kLavit, kShm} << false;
        // Two Yes answers are enough to quit; the plain question does not follow the specific
        // ones.
        QTest::newRow("ЛАВИТ: Yes, ШМО: Yes")
            << true << true << Answers{MsgResult::Yes, MsgResult::Yes} << QStringList{kLavit, kShm} << true;
    }
    void exitQuestionsFollowTheTables()
    {
        QFETCH(bool, listPending);
        QFETCH(bool, shmPending);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, quits);
        QTemporaryDir dir;
        QVERIFY(makeInstallation(dir.path()));
        if (listPending)
            addConfirmedList(dir.path());
        // An empty work file serves as the marker: it must be gone after a quit and still be there
        // after a refusal.
        QFile work(dir.filePath("TEMP/list.tmp"));
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.close();

        test::ScriptedPrompter prompter;
        for (MsgResult a : answers)
            prompter.answer(a);
        test::FakeDesktop desktop;
        CsfwServices services;
        services.prompter = &prompter;
        services.desktop = &desktop;
        CSFW app(dir.path(), services);
        app.LocalPath = dir.path() + "/";
        app.ClientMode = -1; // the installation's post office without the central server
        DataSession main(SessionSettings::mainSession(), tableOpener(Paths(dir.path())));
        PendingChecks checks;
        checks.lavit_chk = lavit_chk;
        // A check returns true when nothing is pending, hence the negation for ШМО. The ЛАВИТ
        // check is the real one on the installation's table, while the ШМО result comes from the
        // row. Both lambdas refer to locals, which outlive the OnShutdown call.
        checks.lavit_check = [&] { return lavit_check(main, QStringLiteral("BASE\\")); };
        checks.shm_check = [&] { return !shmPending; };

        QCOMPARE(OnShutdown(&app, checks), quits);
        QCOMPARE(prompter.messages(), questions);
        QCOMPARE(QFile::exists(dir.filePath("TEMP/list.tmp")), !quits);
        QVERIFY(main.aliases().isEmpty()); // v20 was opened for the test and closed again
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
