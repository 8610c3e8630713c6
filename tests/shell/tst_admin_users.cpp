// The table side of the users window: who may press what, the dialog's checks, and the writes to
// BASE\v09.dbf under their locks, with a second open of the table playing another workstation.

#include "core/login/login_password.h"
#include "core/login/login_users.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "shell/admin_users.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// One user for makeUsers(). The position in the list, not kod, decides the record number that the
// tests pass to edit() and remove().
struct Row {
    int kod;
    const char *login;
    const char *name;
    const char *role;
    // Goes into the column v09__99, the application's own flag. It is separate from the deletion
    // mark of the table format, which setDeleted() sets: a row with this flag is still an ordinary
    // record to dbfread.
    int deleted = 0;
};

// v09 as the installation has it: ids from 1 in the order given.
void makeUsers(const QString &baseDir, const QList<Row> &rows)
{
    QDir().mkpath(baseDir);
    // The table closes when the function returns, before the session under test opens it.
    auto table = Table::create(baseDir + "/v09.dbf", SchemaCatalog::schema("v09"));
    for (const Row &r : rows)
        table->append(Record{Value(), Value(r.kod), Value(r.login), Value(0), Value(QString::fromUtf8(r.name)),
                             Value(QString()), Value(r.role), Value(r.deleted),
                             Value(QStringLiteral("$argon2id$old"))});
}

// The rows as python3-dbfread reads them (deleted-marked rows left out, as it does).
QJsonArray readUsers(const QString &baseDir)
{
    // Reading with another program checks the bytes on disk without relying on the Table class
    // that wrote them. Array indexes count from 0, so at(1) is record 2 as long as no earlier
    // record carries the table's deletion mark.
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import dbfread, json, sys\n"
             "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
             "print(json.dumps([{k: (v if isinstance(v, (int, float, str)) or v is None else str(v)) "
             "for k, v in r.items()} for r in t]))",
             baseDir + "/v09.dbf"});
    p.waitForFinished(60000);
    // A failed run leaves a warning and no JSON. The array is then empty, and the size and field
    // checks of the tests fail.
    if (p.exitCode() != 0)
        qWarning("dbfread: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// The login is passed on exactly as given, so any trimming or upper-casing seen in the results was
// done by UsersAdmin. Code 7 and role "U" apply where a test does not care.
UserEntry entry(const QString &login, const QString &name, int kod = 7, const QString &role = QStringLiteral("U"))
{
    UserEntry e;
    e.kod = kod;
    e.login = login;
    e.name = name;
    e.note = QStringLiteral("заметка");
    e.role = role;
    // UsersAdmin receives a finished verifier and not the password, which is why the tests check
    // the stored field with passwordMatches() and "secret".
    e.verifier = makePasswordVerifier(QStringLiteral("secret"));
    return e;
}

} // namespace

// Runs UsersAdmin and the free functions beside it without a window. m_session is the window's
// side, otherWorkstation() a rival open of the same file, and readUsers() the neutral look at the
// result. Each test gets a new table from init(), so record numbers can be written out as
// constants.
class TstAdminUsers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void buttonsByRoleAndRow_data();
    void buttonsByRoleAndRow();
    void dialogChecks_data();
    void dialogChecks();
    void listHoldsTheLiveUsersInTableOrder();
    void addAppendsOrRecallsAndWaitsForNobody();
    void addIsRefusedOnLockAndOnATakenLogin();
    void editWritesUnderTheRecordLock();
    void editKeepsRightsOfAUserEditingThemself();
    void editRefusesALoginTakenMeanwhile();
    void deleteMarksTheRow();

private:
    QString base() const { return m_dir->path() + "/BASE"; }
    // Another workstation: its own open of v09, shared.
    std::unique_ptr<Table> otherWorkstation() const
    {
        // Shared mode lets both sides have the table open at once, so that they meet at the locks
        // and not at the opening. Callers keep the result in a block of its own, since its locks
        // end with it.
        TableOptions o;
        o.mode = OpenMode::Shared;
        o.lockTimeoutMs = 50;
        return Table::open(base() + "/v09.dbf", o);
    }
    // Declared before the session, so it is destroyed after it and the directory is removed once
    // the session has gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSession> m_session;
};

void TstAdminUsers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Records 1 to 4 in this order, with codes 1, 12, 13 and 14. PETROV, record 3, is flagged as
    // deleted and tests that such a row is skipped, can be recalled and does not block its login.
    makeUsers(base(),
              {{1, "ADMIN", "Администратор", "A"},
               {12, "IVANOV", "Иванов И.И.", "U"},
               {13, "PETROV", "Петров П.П.", "U", 1},
               {14, "SIDOROV", "Сидоров С.С.", "U"}});
    SessionSettings s = SessionSettings::window();
    // A short retry time makes a write against a held lock fail quickly.
    s.lockRetryMs = 50;
    // The opener is rooted at the temporary directory, so the "BASE\\" given to UsersAdmin leads
    // to the table made above.
    m_session = std::make_unique<DataSession>(s, tableOpener(Paths(m_dir->path())));
    // loadList() fills this cursor and checkUserForm() searches it, so it has to exist before
    // either is used.
    m_session->createCursor("ListUsers", listUsersSchema());
}

void TstAdminUsers::buttonsByRoleAndRow_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<bool>("own");
    // The role of the current row, not that of the logged-in user, which the first column covers.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("enabled"); // add, edit, delete, reload
    QTest::newRow("admin, own row (an administrator's)") << true << true << true << "A"
                                                         << "+ + - +";
    // An administrator's row cannot be deleted, whether it is one's own or, as in the next case,
    // another's.
    QTest::newRow("admin, another administrator") << true << true << false << "A"
                                                  << "+ + - +";
    QTest::newRow("admin, a user's row") << true << true << false << "U"
                                         << "+ + + +";
    QTest::newRow("admin, no row") << true << false << false << ""
                                   << "+ - - +";
    // A user gets Edit on the own row and nothing else beyond Reload, which is on in all eight
    // cases.
    QTest::newRow("user, own row") << false << true << true << "U"
                                   << "- + - +";
    QTest::newRow("user, another user") << false << true << false << "U"
                                        << "- - - +";
    QTest::newRow("user, an administrator") << false << true << false << "A"
                                            << "- - - +";
    QTest::newRow("user, no row") << false << false << false << ""
                                  << "- - - +";
}

void TstAdminUsers::buttonsByRoleAndRow()
{
    QFETCH(bool, administrator);
    QFETCH(bool, hasRow);
    QFETCH(bool, own);
    QFETCH(QString, role);
    QFETCH(QString, enabled);
    const AdminButtons b = adminButtons(administrator, hasRow, own, role);
    const auto sign = [](bool on) { return on ? QStringLiteral("+") : QStringLiteral("-"); };
    // Joining the four signs into one string means that a failure shows the whole set of buttons
    // and not just the first wrong one.
    QCOMPARE(QStringList({sign(b.add), sign(b.edit), sign(b.del), sign(b.reload)}).join(u' '), enabled);
}

void TstAdminUsers::dialogChecks_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("edited"); // the record of ListUsers being edited, 0 when adding
    QTest::addColumn<QString>("message");
    // Compared when a problem is returned; in cases with an empty message the 0 has no meaning.
    QTest::addColumn<int>("field");
    // All four fields are empty here, yet the login is reported, so it is checked before the name
    // and the password.
    QTest::newRow("empty login") << "  "
                                 << ""
                                 << ""
                                 << "" << 0 << "Логин не может быть пустым!" << int(UserField::Login);
    // Eleven characters, one over the limit of ten.
    QTest::newRow("longer than stored") << "ABCDEFGHIJK"
                                        << "X"
                                        << "p"
                                        << "p" << 0 << "Логин не может быть длиннее 10 символов!"
                                        << int(UserField::Login);
    QTest::newRow("empty name") << "new"
                                << " "
                                << "p"
                                << "p" << 0 << "Имя не может быть пустым!" << int(UserField::Name);
    QTest::newRow("existing, other case") << " ivanov "
                                          << "X"
                                          << "p"
                                          << "p" << 0 << "Логин уже существует!" << int(UserField::Login);
    // Record numbers here are those of ListUsers, where the flagged PETROV is left out: 3 is
    // SIDOROV, though the table has that user as record 4. IVANOV is therefore someone else's
    // login.
    QTest::newRow("existing, other row edited") << "ivanov"
                                                << "X"
                                                << "p"
                                                << "p" << 3 << "Логин уже существует!" << int(UserField::Login);
    // Record 2 is IVANOV, and a row does not clash with itself.
    QTest::newRow("the edited row itself") << "ivanov"
                                           << "X"
                                           << "p"
                                           << "p" << 2 << "" << 0;
    // Logins must match as a whole: "ivan" is a beginning of IVANOV but counts as free. A
    // comparison by prefix would refuse it.
    QTest::newRow("beginning of one: a new user") << "ivan"
                                                  << "X"
                                                  << "p"
                                                  << "p" << 0 << "" << 0;
    QTest::newRow("empty password") << "ivan"
                                    << "X"
                                    << "  "
                                    << "" << 0 << "Пароль не может быть пустым!" << int(UserField::Password);
    // The same trap for passwords: "sec" begins "secret" and must still be refused.
    QTest::newRow("confirmation is its beginning")
        << "ivan"
        << "X"
        << "secret"
        << "sec" << 0 << "Пароль и его подтверждение не совпадают!" << int(UserField::Confirmation);
    QTest::newRow("blanks around do not count") << "ivan"
                                                << "X"
                                                << " secret "
                                                << "secret" << 0 << "" << 0;
}

void TstAdminUsers::dialogChecks()
{
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(int, edited);
    QFETCH(QString, message);
    QFETCH(int, field);
    // The UsersAdmin object is temporary, but the rows stay in the session's cursor for the check
    // that follows.
    UsersAdmin(*m_session, "BASE\\").loadList(m_session->area("ListUsers"));
    const auto problem = checkUserForm(login, name, password, confirmation, m_session->area("ListUsers"), edited);
    // No problem is treated as an empty message, which lets accepted and refused input share one
    // comparison.
    QCOMPARE(problem ? problem->message : QString(), message);
    if (problem)
        QCOMPARE(int(problem->field), field);
}

void TstAdminUsers::listHoldsTheLiveUsersInTableOrder()
{
    WorkArea &list = m_session->area("ListUsers");
    UsersAdmin admin(*m_session, "BASE\\");
    admin.loadList(list);
    // If the list were not emptied first, the loop below would collect six logins instead of
    // three.
    admin.loadList(list); // a reload starts from an empty list
    QStringList logins;
    for (list.goTop(); !list.eof(); list.skip(1))
        logins << list.value("v09__03").text().trimmed();
    QCOMPARE(logins, (QStringList{"ADMIN", "IVANOV", "SIDOROV"}));
    QVERIFY(!m_session->isUsed("v09")); // the table is closed again
    // The list has fewer columns than the nine values that makeUsers() puts into a row of v09.
    QCOMPARE(list.schema().count(), 8);
}

void TstAdminUsers::addAppendsOrRecallsAndWaitsForNobody()
{
    UsersAdmin admin(*m_session, "BASE\\");
    UserWriteResult r = admin.add(entry(" ivan ", "Иван"));
    QCOMPARE(r.status, UserWrite::Written);
    // Four records exist, so the new one is the fifth. PETROV's record is not reused, because
    // v09__99 alone does not free it.
    QCOMPARE(r.id, 5);
    // `kept` holds the entry as stored, here trimmed and in upper case, and not as it was passed
    // in.
    QCOMPARE(r.kept.login, QStringLiteral("IVAN"));

    // A record carrying the table's own deletion mark is taken again, with its id.
    {
        auto v09 = otherWorkstation();
        v09->setDeleted(3, true);
    }
    r = admin.add(entry("kozlov", "Козлов"));
    QCOMPARE(r.id, 3);

    const QJsonArray rows = readUsers(base());
    // Five rows and not four: dbfread leaves out marked records, so record 3 has lost its deletion
    // mark.
    QCOMPARE(rows.size(), 5);
    const QJsonObject kozlov = rows.at(2).toObject();
    QCOMPARE(kozlov.value("V09__03").toString(), QStringLiteral("KOZLOV"));
    // PETROV's record had 1 here. Recalling it must reset the flag as well, or the new user would
    // be missing from the list.
    QCOMPARE(kozlov.value("V09__99").toInt(), 0);
    QCOMPARE(kozlov.value("V09__07").toString(), QStringLiteral("U"));
    QCOMPARE(kozlov.value("V09__04").toInt(), 0);
    QVERIFY(passwordMatches(kozlov.value("V09__08").toString(), "secret"));
    QCOMPARE(rows.at(4).toObject().value("V09__05").toString(), QStringLiteral("Иван"));
}

void TstAdminUsers::addIsRefusedOnLockAndOnATakenLogin()
{
    UsersAdmin admin(*m_session, "BASE\\");
    {
        auto v09 = otherWorkstation();
        QVERIFY(v09->lockRecord(2)); // another workstation changes a user's password
        // The new user has nothing to do with record 2, but adding needs a lock that any held
        // record prevents.
        QCOMPARE(admin.add(entry("ivan", "Иван")).status, UserWrite::LockFailed);
    }
    QCOMPARE(readUsers(base()).size(), 4);
    // The table is closed on the failure path too.
    QVERIFY(!m_session->isUsed("v09"));

    // Someone added SMIRNOV after this window read its list: that user is left as they made them.
    {
        auto v09 = otherWorkstation();
        v09->append(Record{Value(), Value(50), Value("SMIRNOV"), Value(0), Value("Смирнов"), Value(""), Value("U"),
                           Value(0), Value("$argon2id$theirs")});
    }
    // ListUsers knows nothing of SMIRNOV, so the refusal comes from a look at the table itself
    // during the write. Here too case makes no difference.
    QCOMPARE(admin.add(entry("Smirnov", "Другой")).status, UserWrite::LoginTaken);
    // An appended duplicate would now be the last row, so finding the other workstation's data
    // there shows that nothing was added or overwritten.
    const QJsonObject smirnov = readUsers(base()).last().toObject();
    QCOMPARE(smirnov.value("V09__05").toString(), QStringLiteral("Смирнов"));
    QCOMPARE(smirnov.value("V09__08").toString(), QStringLiteral("$argon2id$theirs"));
}

void TstAdminUsers::editWritesUnderTheRecordLock()
{
    UsersAdmin admin(*m_session, "BASE\\");
    {
        auto v09 = otherWorkstation();
        QVERIFY(v09->lockRecord(2));
        // The login stays the same, so this edit needs just the lock of record 2, the one that is
        // held.
        QCOMPARE(admin.edit(2, entry("IVANOV", "Изменен"), true).status, UserWrite::LockFailed);
        // Changing the login needs the whole file: refused as well while a row is held.
        QCOMPARE(admin.edit(4, entry("SIDOROV2", "Изменен"), true).status, UserWrite::LockFailed);
    }
    QCOMPARE(readUsers(base()).at(1).toObject().value("V09__05").toString(), QStringLiteral("Иванов И.И."));

    // The last argument, true, lets the edit change code and role: the code goes from 12 to 99
    // here. The new login is stored in upper case.
    const UserWriteResult r = admin.edit(2, entry("ivanov2", "Иванов Иван", 99), true);
    QCOMPARE(r.status, UserWrite::Written);
    const QJsonObject row = readUsers(base()).at(1).toObject();
    QCOMPARE(row.value("V09__03").toString(), QStringLiteral("IVANOV2"));
    QCOMPARE(row.value("V09__02").toInt(), 99);
    QVERIFY(passwordMatches(row.value("V09__08").toString(), "secret"));
    // A number past the end of the table is reported as Missing, the same as a flagged row.
    QCOMPARE(admin.edit(77, entry("X", "Y"), true).status, UserWrite::Missing);
    QCOMPARE(admin.edit(3, entry("PETROV", "Y"), true).status, UserWrite::Missing); // deleted by v09__99
}

void TstAdminUsers::editKeepsRightsOfAUserEditingThemself()
{
    UsersAdmin admin(*m_session, "BASE\\");
    // With false, the requested code 1 and role "A" are dropped and the stored 12 and "U" remain,
    // while the name is written. This stops users from raising their own rights, whatever the
    // dialog passes on.
    const UserWriteResult r = admin.edit(2, entry("IVANOV", "Иванов И.", 1, "A"), false);
    QCOMPARE(r.status, UserWrite::Written);
    // `kept` gives the values that stayed in force, so the caller can show them instead of those
    // it asked for.
    QCOMPARE(r.kept.kod, 12);
    QCOMPARE(r.kept.role, QStringLiteral("U"));
    const QJsonObject row = readUsers(base()).at(1).toObject();
    QCOMPARE(row.value("V09__02").toInt(), 12);
    QCOMPARE(row.value("V09__07").toString(), QStringLiteral("U"));
    QCOMPARE(row.value("V09__05").toString(), QStringLiteral("Иванов И."));
}

void TstAdminUsers::editRefusesALoginTakenMeanwhile()
{
    UsersAdmin admin(*m_session, "BASE\\");
    // Record 4 asks for the login of record 2 in another case, and the check again runs against
    // the table, as no list was loaded.
    QCOMPARE(admin.edit(4, entry("ivanov", "Сидоров"), true).status, UserWrite::LoginTaken);
    // The login of a deleted user (PETROV) is free again.
    QCOMPARE(admin.edit(4, entry("petrov", "Сидоров"), true).status, UserWrite::Written);
}

void TstAdminUsers::deleteMarksTheRow()
{
    UsersAdmin admin(*m_session, "BASE\\");
    {
        auto v09 = otherWorkstation();
        QVERIFY(v09->lockRecord(4));
        // Removing is a write to the row, so it needs the row's lock, and a refusal leaves the
        // flag at 0.
        QCOMPARE(admin.remove(4), UserWrite::LockFailed);
    }
    QCOMPARE(readUsers(base()).at(3).toObject().value("V09__99").toInt(), 0);
    QCOMPARE(admin.remove(4), UserWrite::Written);
    QCOMPARE(admin.remove(99), UserWrite::Missing);
    const QJsonArray rows = readUsers(base());
    QCOMPARE(rows.size(), 4); // the row stays, so old lists still find their user
    // The row is still returned by dbfread, so remove() sets the flag v09__99 and not the table's
    // deletion mark. With the mark, add() could take the record for a new user, as it does with
    // KOZLOV's.
    QCOMPARE(rows.at(3).toObject().value("V09__99").toInt(), 1);
}

// No widgets are used, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TstAdminUsers)
#include "tst_admin_users.moc"
