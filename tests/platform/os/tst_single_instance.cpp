/*
 * Takes and releases named marks that let one copy of a program run at a time, and checks where
 * the lock file lies and who is refused. Marks with the same name compete through one file,
 * whether they live in one process or in two. The folder comes from the environment, so init
 * points it at a temporary folder before each test. The last test forks a real second process to
 * show that a mark does not outlive its holder.
 */
#include "platform/os/single_instance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using remit::SingleInstance;

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit()); }
    void cleanup()
    {
        // The home folder a test made is deleted when that test returns, so HOME must not go on
        // naming it.
        qunsetenv("HOME");
        qunsetenv("XDG_STATE_HOME");
    }

    // Without a runtime folder of the user's own, the mark goes to a folder of the program's own
    // under the home, which nobody else may enter; the shared temporary folder is never used.
    void ownFolderWithoutARuntimeFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("no runtime folder") << QString();
        QTest::newRow("runtime folder that is missing") << QStringLiteral("/nonexistent/run");
        // A placeholder: the shared folder is made only inside the test, which puts its real path
        // here.
        QTest::newRow("runtime folder open to all") << QStringLiteral("@shared");
    }
    void ownFolderWithoutARuntimeFolder()
    {
        QFETCH(QString, runtime);
        QTemporaryDir home;
        qputenv("HOME", home.path().toLocal8Bit());
        QTemporaryDir shared;
        // Read, write and enter for the owner and for others, mode 0707: a folder that exists but
        // is not the user's alone.
        QVERIFY(QFile::setPermissions(shared.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        if (runtime == QLatin1String("@shared"))
            runtime = shared.path();
        // A null string means the variable is removed altogether, not left set to an empty value.
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

        SingleInstance mark(QStringLiteral("KORVAND"));
        QVERIFY2(mark.acquire(), qPrintable(mark.errorString()));
        const QString folder = home.path() + QStringLiteral("/.local/state/remit");
        QCOMPARE(mark.lockPath(), folder + QStringLiteral("/KORVAND.lock"));
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask drops the file type bits, leaving the permissions: 0700 lets in the owner only.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QVERIFY(!SingleInstance(QStringLiteral("KORVAND")).acquire());
    }

    // A mark that cannot be tried says why; it is not taken for a running copy.
    void markThatCannotBeTriedSaysWhy()
    {
        // A folder where the lock file belongs makes acquire fail although no other copy holds the
        // mark.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("BLOCKED.lock")));
        SingleInstance blocked(QStringLiteral("BLOCKED"));
        QVERIFY(!blocked.acquire());
        QVERIFY2(blocked.errorString().contains(m_dir.path() + QStringLiteral("/BLOCKED.lock")),
                 qPrintable(blocked.errorString()));

        SingleInstance first(QStringLiteral("KORVAND")), second(QStringLiteral("KORVAND"));
        QVERIFY(first.acquire());
        // Both objects are in this one process, so the lock has to work between objects; a classic
        // fcntl record lock belongs to the whole process and would let the second through.
        QVERIFY(!second.acquire());
        QCOMPARE(second.errorString(), QString()); // held by another copy: no error
    }

    void secondCopyRefused()
    {
        SingleInstance first(QStringLiteral("KORVAND"));
        SingleInstance second(QStringLiteral("KORVAND"));
        QVERIFY(first.acquire());
        QVERIFY(!second.acquire());
        QVERIFY(!second.held());
        first.release();
        // The object refused before can be tried again once the holder lets go.
        QVERIFY(second.acquire());
        QVERIFY(second.lockPath().startsWith(m_dir.path()));
    }

    void otherNamesDoNotConflict()
    {
        SingleInstance a(QStringLiteral("A")), b(QStringLiteral("B"));
        QVERIFY(a.acquire());
        QVERIFY(b.acquire());
    }

    void releasedWhenHolderIsKilled()
    {
        // The child reports through this pipe once it has tried the mark; without it the parent
        // could get there first.
        int ready[2];
        QVERIFY(pipe(ready) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SingleInstance held(QStringLiteral("KORVAND"));
            const char ok = held.acquire() ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            // The child must not return from here, or it would run the remaining tests a second
            // time; pause ends after a handled signal, hence the loop.
            for (;;)
                pause();
        }
        char answer = 0;
        QCOMPARE(read(ready[0], &answer, 1), ssize_t(1));
        QCOMPARE(answer, '1');

        SingleInstance mine(QStringLiteral("KORVAND"));
        QVERIFY(!mine.acquire());
        // SIGKILL cannot be caught, so no destructor or release runs in the child and only the
        // system can free the mark.
        kill(child, SIGKILL);
        int status = 0;
        // kill only sends the signal; after waitpid the child is gone and its files are closed, so
        // the next acquire does not race with its end.
        waitpid(child, &status, 0);
        QVERIFY(mine.acquire());
        close(ready[0]);
        close(ready[1]);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
