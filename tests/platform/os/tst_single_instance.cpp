#include "platform/os/single_instance.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using remit::SingleInstance;

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit()); }

    void secondCopyRefused()
    {
        SingleInstance first(QStringLiteral("KORVAND"));
        SingleInstance second(QStringLiteral("KORVAND"));
        QVERIFY(first.acquire());
        QVERIFY(!second.acquire());
        QVERIFY(!second.held());
        first.release();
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
        int ready[2];
        QVERIFY(pipe(ready) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SingleInstance held(QStringLiteral("KORVAND"));
            const char ok = held.acquire() ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            for (;;)
                pause();
        }
        char answer = 0;
        QCOMPARE(read(ready[0], &answer, 1), ssize_t(1));
        QCOMPARE(answer, '1');

        SingleInstance mine(QStringLiteral("KORVAND"));
        QVERIFY(!mine.acquire());
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(mine.acquire());
        close(ready[0]);
        close(ready[1]);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
