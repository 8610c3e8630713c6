// remitctl's core commands against an installation that mkinstall made: an administrator sets the
// password of a user whose row holds only the older checksum, and that user then logs in through
// the login check; every refusal leaves the users table as it was.

#include "core/login/login_users.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

struct Run {
    // Stays apart from the 0 and 1 that the tests expect; tool() also returns it for a process
    // that crashed.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program from the build's binary directory with `input` on its standard input and collects
// both output streams separately.
Run tool(const QString &name, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(qEnvironmentVariable("REMIT_BIN_DIR") + u'/' + name, args);
    p.write(input);
    // Closing the channel gives the tool an end of input; without it a tool that reads a password
    // could wait for more.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing file from looking like an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A row as the older program wrote it: the integer checksum and no verifier.
void addOlderUser(const QString &v09Path, const QString &login, int state)
{
    TableOptions shared;
    shared.mode = OpenMode::Shared;
    auto v09 = Table::open(v09Path, shared);
    const Schema &s = v09->schema();
    Record row;
    // Each field starts with the blank value for its type, so the ones not set below, the verifier
    // among them, are empty but well-formed.
    for (const Field &f : s)
        row << blankOf(f);
    row[s.indexOf(QStringLiteral("v09__02"))] = Value(44);
    row[s.indexOf(QStringLiteral("v09__03"))] = Value(login);
    row[s.indexOf(QStringLiteral("v09__04"))] = Value(4711);
    row[s.indexOf(QStringLiteral("v09__05"))] = Value(QStringLiteral("Прежний"));
    row[s.indexOf(QStringLiteral("v09__07"))] = Value(QStringLiteral("U"));
    // The tests use 0 for a user who can log in and 1 for a deleted one.
    row[s.indexOf(QStringLiteral("v09__99"))] = Value(state);
    v09->append(row);
}

// Opens a new session for each attempt, so the check reads the table as remitctl left it. The
// session ends on return and does not stay open while a tool runs.
LoginCheck logIn(const QString &installation, const QString &login, const QString &password)
{
    DataSession session(SessionSettings::window(), tableOpener(Paths(installation)));
    return checkUser(session, QStringLiteral("BASE\\"), login, password);
}

} // namespace

class TstCoreCommands : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, which therefore share one installation. The admin password goes
    // in through standard input, as the "-" argument asks.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_base = m_dir.filePath(QStringLiteral("inst"));
        QCOMPARE(tool(QStringLiteral("mkinstall"), {m_base, QStringLiteral("--admin-password"), QStringLiteral("-")},
                      "admin-1\n")
                     .code,
                 0);
        addOlderUser(v09(), QStringLiteral("OLDMAN"), 0);
        addOlderUser(v09(), QStringLiteral("GONE"), 1);
    }

    void olderUserLogsInAfterSetPassword()
    {
        // The starting point: the row is found despite the lower-case login, but it has no
        // verifier to check the password against.
        QCOMPARE(logIn(m_base, QStringLiteral("oldman"), QStringLiteral("Новый-1")), LoginCheck::OlderPassword);
        // The blanks and the CR LF around the password are deliberate: the login further down
        // succeeds with the bare text.
        const Run run = tool(QStringLiteral("remitctl"),
                             {QStringLiteral("--base"), m_base, QStringLiteral("user"), QStringLiteral("set-password"),
                              QStringLiteral("oldman")},
                             "  Новый-1 \r\n");
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("{\"user\": \"OLDMAN\", \"v09__01\": 2}\n"));
        QVERIFY(!run.out.contains("Новый"));
        QCOMPARE(logIn(m_base, QStringLiteral("oldman"), QStringLiteral("Новый-1")), LoginCheck::Accepted);
        // Only the case of the first letter differs. The login name ignores case, the password
        // does not.
        QCOMPARE(logIn(m_base, QStringLiteral("oldman"), QStringLiteral("новый-1")), LoginCheck::Refused);
        // Another user's password still works, so the change touched just the one row.
        QCOMPARE(logIn(m_base, QStringLiteral("admin"), QStringLiteral("admin-1")), LoginCheck::Accepted);
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error");
        const QStringList set{QStringLiteral("user"), QStringLiteral("set-password")};
        QTest::newRow("unknown login") << (set + QStringList{"NOBODY"}) << QByteArray("pw\n") << "no live user NOBODY";
        // This row exists in the table with state 1, yet the answer is the same as for an unknown
        // login. The error shows the name in capitals.
        QTest::newRow("deleted user") << (set + QStringList{"gone"}) << QByteArray("pw\n") << "no live user GONE";
        // Blanks alone count as empty once they are trimmed.
        QTest::newRow("empty password") << (set + QStringList{"ADMIN"}) << QByteArray("   \n")
                                        << "the password must not be empty";
        QTest::newRow("no input at all") << (set + QStringList{"ADMIN"}) << QByteArray() << "must not be empty";
        // 17 digits, one more than the limit of 16.
        QTest::newRow("longer than the dialog takes")
            << (set + QStringList{"ADMIN"}) << QByteArray("12345678901234567\n") << "at most 16";
        QTest::newRow("no login") << set << QByteArray("pw\n") << "usage: user set-password LOGIN";
        // A password on the command line is refused as wrong usage, even though the login before
        // it is valid.
        QTest::newRow("password as an argument")
            << (set + QStringList{"ADMIN", "pw"}) << QByteArray() << "usage: user set-password LOGIN";
    }

    void refusalsWriteNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        // The whole file is compared, not just the user's row, so even a changed header byte would
        // show up.
        const QByteArray before = readAll(v09());
        const Run run = tool(QStringLiteral("remitctl"), QStringList{QStringLiteral("--base"), m_base} + args, input);
        QCOMPARE(run.code, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
        QCOMPARE(readAll(v09()), before);
    }

private:
    QString v09() const { return m_base + QStringLiteral("/BASE/v09.dbf"); }
    // Removes the installation from the disk when the test object goes away.
    QTemporaryDir m_dir;
    QString m_base;
};

QTEST_GUILESS_MAIN(TstCoreCommands)
#include "tst_core_commands.moc"
