// The first administrator that the installation tool makes, read back through the login check.

#include "core/login/login_users.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// The exit code is read only after a normal exit; a run that crashes or is killed by the system
// reports -1, so it can't pass for a success with code 0.
struct Run {
    int code = -1;
    QString out;
};

Run mkinstall(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/mkinstall"), args);
    p.write(input);
    // Closing the channel gives the tool an end of input. Without it, a tool that reads its
    // standard input to the end would wait for more until the time limit below.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

bool logsIn(const QString &installation, const QString &password)
{
    // Each call opens a session of its own on the installation directory, so the answer rests on
    // what the tool left on disk and not on anything an earlier check loaded.
    DataSession session(SessionSettings::window(), tableOpener(Paths(installation)));
    return check_user(session, QStringLiteral("BASE\\"), QStringLiteral("admin"), password);
}

} // namespace

class TestLoginInstall : public QObject {
    Q_OBJECT
private slots:
    // The password given on the standard input is used and never printed; a later run keeps
    // the administrator and his password.
    void givenPasswordIsUsedOnce()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("inst"));
        // The lone "-" stands in place of a password and sends the tool to its standard input. The
        // blanks and the newline around "start-1" must not become part of the password, since the
        // login below uses the bare word.
        const Run first = mkinstall({target, QStringLiteral("--admin-password"), QStringLiteral("-")}, "  start-1 \n");
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("administrator ADMIN: password set")));
        QVERIFY(!first.out.contains(QStringLiteral("start-1")));
        QVERIFY(logsIn(target, QStringLiteral("start-1")));

        // This run names a different password for the same directory; it must succeed and still
        // change nothing.
        const Run again = mkinstall({target, QStringLiteral("--admin-password"), QStringLiteral("other")});
        QCOMPARE(again.code, 0);
        QVERIFY(again.out.contains(QStringLiteral("administrator: kept as it is")));
        QVERIFY(logsIn(target, QStringLiteral("start-1")));
        QVERIFY(!logsIn(target, QStringLiteral("other")));
    }

    void withoutOneAPasswordIsMadeAndShown()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("inst"));
        const Run run = mkinstall({target});
        QCOMPARE(run.code, 0);
        // The group takes everything up to the next blank, so the printed password must contain no
        // white space for the login below to work.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("administrator ADMIN: password (\\S+) \\(shown this once\\)"))
                .match(run.out);
        QVERIFY2(m.hasMatch(), qPrintable(run.out));
        QVERIFY(m.captured(1).size() >= 12);
        QVERIFY(logsIn(target, m.captured(1)));
    }
};

QTEST_GUILESS_MAIN(TestLoginInstall)
#include "tst_login_install.moc"
