/*
 * Tests who may log in on a station, how a user changes the password, how a users table of the
 * older layout is upgraded and how the first administrator is made. Tests that need a table build
 * a LoginStation of their own with v09 on disk, mostly filled by addUsers, whose row order fixes
 * the ids. Entries go straight to checkUser and check_user, or through LoginFlow::pressOk, which
 * puts the accepted user into the application object. A password change needs that login first,
 * because it works on the row of User_ID. Outcomes are read from the prompter, the application
 * object, the configuration and the table itself.
 */
#include "core/login/login_admin.h"
#include "core/login/login_flow.h"
#include "core/login/login_password_change.h"
#include "core/login/login_upgrade.h"
#include "core/upgrade/table_upgrade.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "tst_login_station.h"

#include <QProcess>
#include <QTest>

using namespace remit;
using test::LoginStation;
using test::UserSpec;

// Needed for the Value column of operatorCodeLookUp_data().
Q_DECLARE_METATYPE(remit::Value)

namespace {

// One text for an unknown login and for a wrong password, so the box does not tell which of the
// two was at fault.
const QString kWrong = QStringLiteral("Не найден пользователь или неверно указан пароль!");

// The users of most tests, in table order; ids run 1, 2, 3 ...
void addUsers(LoginStation &s)
{
    // A row gives login, name, password, role, operator code and, where set, the mark of a deleted
    // user. Tests rely on the order: ИВАНОВ, for instance, is id 2 with code 12.
    s.addUser({"ADMIN", "Администратор", "secret", "A", 7}); // 1
    s.addUser({"ИВАНОВ", "Иванов Иван", "Пароль", "U", 12}); // 2
    s.addUser({"PETROV", "Петров", "petrov", "U", 33, 1});   // 3: deleted user
    // The null password leaves the row without a verifier, as rows from the older layout are.
    s.addUser({"OLDMAN", "Прежний", QString(), "U", 44});    // 4: older layout row
    s.addUser({"SIDOROV", "Сидоров", "sid", "U", 55});       // 5: deletion mark below
    // The deleted DUP stands before the live one on purpose: a login check that stopped at the
    // first matching row would refuse the live user.
    s.addUser({"DUP", "Удалённый", "one", "U", 61, 1});      // 6
    s.addUser({"DUP", "Живой", "two", "U", 62});             // 7
    // Opened this way the table is held exclusively, so the handle must be gone before a session
    // opens v09; it closes when the function returns.
    auto v09 = Table::open(s.v09Path());
    // This is the record's own deletion mark, apart from the deleted-user flag set in rows 3 and
    // 6. Both have to keep a user out.
    v09->setDeleted(5, true);
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void verifierIsSaltedAndIgnoresBlanks()
    {
        const QString a = makePasswordVerifier(QStringLiteral("  Пароль1 "));
        const QString b = makePasswordVerifier(QStringLiteral("Пароль1"));
        // The stored text carries its parameters and salt with it, so passwordMatches() needs
        // nothing but this text and the typed password.
        QVERIFY(a.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(a != b); // a salt of its own per row
        // The verifier has to fit the last field of v09; one cut short by the field would match no
        // password.
        QVERIFY(a.size() <= SchemaCatalog::schema(QStringLiteral("v09")).fields().last().width);
        QVERIFY(passwordMatches(a, QStringLiteral("Пароль1")));
        QVERIFY(passwordMatches(b, QStringLiteral(" Пароль1  ")));
        QVERIFY(!passwordMatches(a, QStringLiteral("пароль1")));
        QVERIFY(!passwordMatches(a, QString()));
        // An empty verifier matches nothing, not even an empty password, so a row without one
        // cannot be entered by leaving the password blank.
        QVERIFY(!passwordMatches(QString(), QString()));
        // Text that is no verifier does not match itself: there is no fall-back to a plain
        // comparison.
        QVERIFY(!passwordMatches(QStringLiteral("4711"), QStringLiteral("4711")));
        const QString generated = generatePassword();
        QCOMPARE(generated.size(), 12);
        QVERIFY(generated != generatePassword());
    }

    void checkUser_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("id");
        // The results travel as int because a column of the enum itself would need its own
        // meta-type declaration to be sure of working.
        const int ok = int(LoginCheck::Accepted), no = int(LoginCheck::Refused), old = int(LoginCheck::OlderPassword);
        QTest::newRow("right password") << "ADMIN"
                                        << "secret" << ok << 1;
        QTest::newRow("login in lower case") << "admin"
                                             << "secret" << ok << 1;
        QTest::newRow("blanks around both") << "  admin "
                                            << " secret  " << ok << 1;
        QTest::newRow("cyrillic login in lower case") << "иванов"
                                                      << "Пароль" << ok << 2;
        QTest::newRow("password case counts") << "ADMIN"
                                              << "Secret" << no << 0;
        QTest::newRow("wrong password") << "ADMIN"
                                        << "secre" << no << 0;
        // Logins are compared whole; a comparison by beginning would let AD find ADMIN, whose
        // password is given here.
        QTest::newRow("beginning of a login") << "AD"
                                              << "secret" << no << 0;
        QTest::newRow("empty login") << ""
                                     << "" << no << 0;
        QTest::newRow("deleted user") << "PETROV"
                                      << "petrov" << no << 0;
        // The password is right and the user is not flagged as deleted, so the record mark alone
        // must refuse it.
        QTest::newRow("row with the deletion mark") << "SIDOROV"
                                                    << "sid" << no << 0;
        // Without a verifier there is nothing to compare, so whatever is typed gives
        // OlderPassword, and no user is filled in.
        QTest::newRow("older row") << "oldman"
                                   << "anything" << old << 0;
        // Row 6 has the login too but is passed over; the result is id 7.
        QTest::newRow("live row behind a deleted one") << "dup"
                                                       << "two" << ok << 7;
        QTest::newRow("deleted row's password") << "dup"
                                                << "one" << no << 0;
    }
    void checkUser()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(int, id);
        LoginStation s;
        addUsers(s);
        LoginUser user;
        // The prefix is needed: inside the class the slot of the same name hides the free
        // function.
        QCOMPARE(int(remit::checkUser(s.session, QStringLiteral("BASE\\"), login, password, &user)), result);
        // A refused entry must leave the id at 0, so a caller cannot mistake a half-filled user
        // for an accepted one.
        QCOMPARE(user.id, id);
        if (id == 1) {
            QCOMPARE(user.name.trimmed(), QStringLiteral("Администратор"));
            QCOMPARE(user.role, QStringLiteral("A"));
            QCOMPARE(user.kod, 7);
        }
        // The table was opened for the check only.
        QVERIFY(s.session.aliases().isEmpty());
    }

    void unreadableTableLetsNobodyIn()
    {
        LoginStation s;
        addUsers(s);
        {
            // Held only for this inner block. The same call succeeds right after it, which shows
            // that the refusal came from the table being held and not from the entry.
            auto held = Table::open(s.v09Path()); // another program has it exclusively
            QVERIFY(
                !check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("secret")));
        }
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("secret")));
        QFile::remove(s.v09Path());
        // A missing file gives a plain refusal too, not an exception.
        QVERIFY(!check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("secret")));
    }

    // v09_n takes either an id or a login, told apart by the type of the value. Unlike the login
    // check it also answers for deleted users, and it gives 0 when nobody is found.
    void operatorCodeLookUp_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("id") << Value(2) << 12;
        QTest::newRow("id of a deleted user") << Value(3) << 33;
        QTest::newRow("id nobody has") << Value(999) << 0;
        QTest::newRow("login") << Value(QStringLiteral("ИВАНОВ")) << 12;
        QTest::newRow("login with blanks") << Value(QStringLiteral(" ИВАНОВ ")) << 12;
        // The login has to match whole, although blanks around it are ignored.
        QTest::newRow("beginning of a login") << Value(QStringLiteral("ИВАН")) << 0;
        QTest::newRow("login of a deleted user") << Value(QStringLiteral("PETROV")) << 33;
    }
    void operatorCodeLookUp()
    {
        QFETCH(Value, value);
        QFETCH(int, code);
        LoginStation s;
        addUsers(s);
        QCOMPARE(v09_n(s.session, QStringLiteral("BASE\\"), value), code);
        QVERIFY(s.session.aliases().isEmpty());
    }

    // Called from a stored expression with v09 already open: the table stays open where it
    // stands, and the caller's selected area is selected again.
    void operatorCodeFromAnExpressionUsesTheOpenTable()
    {
        LoginStation s;
        addUsers(s);
        // Opened beforehand under the alias v09, to stand for a program that is already working
        // with the table.
        WorkArea &v09 = s.session.use(QStringLiteral("BASE\\v09.dbf"), QStringLiteral("v09"), UseMode::Shared);
        v09.go(4);
        // An area other than that of v09, so that a selection left behind by the look-up would
        // show.
        s.session.select(5);
        // The expression passes just the id or login; the directory of the table comes from this
        // variable.
        s.vars.setPublic(QStringLiteral("mbasepath"), Value(QStringLiteral("BASE\\")));
        FunctionRegistry registry;
        registerLoginProcedures(registry);
        EvalContext context(&s.session, &s.vars, &registry);
        // Id 3 has code 33. For DUP the first row counts, the deleted one with 61, not the live
        // one with 62: the sum is 94.
        QCOMPARE(evaluateExpression(QStringLiteral("v09_n(3) + v09_n('DUP')"), context).number(), 33.0 + 61.0);
        QCOMPARE(s.session.selectedNumber(), 5);
        QCOMPARE(s.session.aliases(), QStringList{QStringLiteral("v09")});
        QCOMPARE(v09.recno(), qint64(4));
    }

    void goodLoginFillsTheUserAndIsRemembered()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow flow(*s.app, s.session);
        QCOMPARE(flow.lastLoginUser(), QString());
        // Typed in lower case with blanks around; what is kept, here and in the configuration, is
        // the login in capitals as the table has it.
        QCOMPARE(flow.pressOk(QStringLiteral("  admin "), QStringLiteral("secret")), LoginFlow::Outcome::Closed);
        QVERIFY(s.prompter.messages().isEmpty());
        QCOMPARE(s.app->User_Login, QStringLiteral("ADMIN"));
        QCOMPARE(s.app->User_Name.trimmed(), QStringLiteral("Администратор"));
        QCOMPARE(s.app->User_ID, 1);
        QCOMPARE(s.app->User_Kod, 7);
        QCOMPARE(s.app->User_Role, QStringLiteral("A"));
        QCOMPARE(flow.muser_id, 1);
        // The typed password is kept nowhere.
        QVERIFY(s.app->Login_Pass.isEmpty());
        // Client mode loads no central-server settings, so no operator number for them.
        QVERIFY(s.app->SPS_Operator.isEmpty());
        QVERIFY(s.configText().contains(QStringLiteral("LastLoginUser=ADMIN")));
        // A new LoginFlow, so the name has to come from the stored configuration and not from a
        // field of the first one.
        QCOMPARE(LoginFlow(*s.app, s.session).lastLoginUser(), QStringLiteral("ADMIN"));
    }

    // Three presses check two entries; the third ends the login without a look at what was typed.
    void pressesRunOut()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow flow(*s.app, s.session);
        // The presses below depend on this limit; a change of it asks for a change of the sequence
        // here.
        QCOMPARE(COUNT_LOGIN, 3);
        QCOMPARE(flow.pressOk(QStringLiteral("ADMIN"), QStringLiteral("wrong")), LoginFlow::Outcome::StayOpen);
        QCOMPARE(flow.pressOk(QStringLiteral("NOBODY"), QStringLiteral("secret")), LoginFlow::Outcome::StayOpen);
        QCOMPARE(s.prompter.messages(), (QStringList{kWrong, kWrong}));
        QCOMPARE(s.prompter.shown().first().caption, QStringLiteral("ОШИБКА!!!"));
        // The entry is right but comes too late. Closed therefore does not by itself mean logged
        // in: the caller has to look at the user, who stays empty with id 0.
        QCOMPARE(flow.pressOk(QStringLiteral("ADMIN"), QStringLiteral("secret")), LoginFlow::Outcome::Closed);
        QCOMPARE(s.prompter.messages().size(), 2);
        QVERIFY(s.app->User_Login.isEmpty());
        QCOMPARE(s.app->User_ID, 0);
        // A login that failed must not replace the remembered name.
        QVERIFY(!s.configText().contains(QStringLiteral("LastLoginUser")));
    }

    void failedConnectionStepUsesAPress()
    {
        LoginStation s;
        addUsers(s);
        // Leaves out the Connection section, so the step before the user check has to fail.
        s.writeConfig("[Options]\r\nClientMode=1\r\n");
        LoginFlow flow(*s.app, s.session);
        // Login and password are right, so nothing but the connection step can keep the login
        // open.
        QCOMPARE(flow.pressOk(QStringLiteral("ADMIN"), QStringLiteral("secret")), LoginFlow::Outcome::StayOpen);
        // The failure counts like a wrong entry: 3 presses become 2.
        QCOMPARE(flow.countlogin, COUNT_LOGIN - 1);
        QCOMPARE(s.prompter.messages(),
                 QStringList{QStringLiteral(
                     "Отсутствует запись ServerName в разделе Connection файла конфигурации: CONFIG.INI")});
        QCOMPARE(s.app->User_ID, 0);
    }

    void olderRowIsToldWhoCanHelp()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow flow(*s.app, s.session);
        // The password does not matter for such a row. Its message differs from kWrong, since
        // trying again would not help.
        QCOMPARE(flow.pressOk(QStringLiteral("oldman"), QStringLiteral("whatever")), LoginFlow::Outcome::StayOpen);
        QCOMPARE(s.prompter.messages(), QStringList{kOlderPasswordMessage});
        QCOMPARE(s.prompter.shown().first().caption, QStringLiteral("ОШИБКА!!!"));
    }

    // The station that talks to the central server puts the operator's number in its messages.
    void centralServerStationTakesTheOperatorNumber()
    {
        LoginStation s("[Connection]\r\nServerName=POST\r\nDataBase=REMIT\r\n[Options]\r\nClientMode=0\r\n"
                       "[ServerPS]\r\nIP=10.0.0.1\r\nServerIP=10.1.1.1\r\nServerPort=5000\r\n");
        // The station is recognised by its own address, which has to equal the IP entry of
        // ServerPS above. Set before pressOk, which needs it.
        s.app->services().localAddresses = [] { return QStringList{QStringLiteral("10.0.0.1")}; };
        addUsers(s);
        LoginFlow flow(*s.app, s.session);
        QCOMPARE(flow.pressOk(QStringLiteral("admin"), QStringLiteral("secret")), LoginFlow::Outcome::Closed);
        // Code 7, filled up with zeros to four digits.
        QCOMPARE(s.app->SPS_Operator, QStringLiteral("0007"));
    }

    void passwordChangeChecks_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        // The rows fix the order of the checks: the old password, then the new one against its
        // confirmation, then whether it is empty. Each row that breaks two rules expects the
        // message of the earlier one.
        QTest::addColumn<QString>("message"); // empty: the change is made
        const QString wrong = QStringLiteral("Пароль не верен!"),
                      differ = QStringLiteral("Пароль и его подтверждения не равны"),
                      empty = QStringLiteral("Пароль не может быть пустым!");
        QTest::newRow("old password first") << "secre"
                                            << "new1"
                                            << "other" << wrong;
        QTest::newRow("old password before an empty new one") << "bad"
                                                              << ""
                                                              << "" << wrong;
        // Compared whole: newp must not pass as a confirmation of newpass.
        QTest::newRow("confirmation only the beginning") << "secret"
                                                         << "newpass"
                                                         << "newp" << differ;
        QTest::newRow("confirmation empty") << "secret"
                                            << "newpass"
                                            << "" << differ;
        QTest::newRow("confirmation before the empty test") << "secret"
                                                            << ""
                                                            << "x" << differ;
        // The blanks are cut first, so the confirmation equals the empty password and the last
        // check is reached.
        QTest::newRow("both empty") << "secret"
                                    << ""
                                    << "   " << empty;
        QTest::newRow("made, blanks around") << " secret "
                                             << "  Новый1 "
                                             << "Новый1"
                                             << "";
    }
    void passwordChangeChecks()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        LoginStation s;
        addUsers(s);
        // Sets User_ID to 1, the row whose password is changed.
        LoginFlow(*s.app, s.session).pressOk(QStringLiteral("admin"), QStringLiteral("secret"));
        // A public variable with the name of a dialog variable. The dialog must neither start from
        // it nor overwrite it, as the two checks of prPassword show.
        s.vars.setPublic(QStringLiteral("prPassword"), Value(QStringLiteral("left over")));
        bool opened = false;
        // Plays the dialog: it fills the three variables and returns true for a confirmed entry,
        // false for a cancelled one.
        ChangePassword(*s.app, s.session, s.vars, [&](const QString &userName) {
            opened = true;
            // A failing QCOMPARE leaves with a bare return, which a lambda returning bool does not
            // allow; hence the inner one without a result.
            [&] {
                QCOMPARE(userName.trimmed(), QStringLiteral("Администратор"));
                // The dialog starts from three empty variables of its own.
                QCOMPARE(s.vars.value(QStringLiteral("prPassword")).text(), QString());
            }();
            // These assignments reach the dialog's own variables, which hide the public one of the
            // same name while the change runs.
            s.vars.assign(QStringLiteral("prOldPassword"), Value(oldPassword));
            s.vars.assign(QStringLiteral("prPassword"), Value(newPassword));
            s.vars.assign(QStringLiteral("prPassword1"), Value(confirmation));
            return true;
        });
        QVERIFY(opened);
        QCOMPARE(s.prompter.messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(s.vars.value(QStringLiteral("prPassword")).text(), QStringLiteral("left over"));
        const bool made = message.isEmpty();
        // Exactly one of the two passwords must work afterwards: the old one if the change was
        // refused, the new one if it was made.
        QCOMPARE(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("secret")),
                 !made);
        QCOMPARE(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), newPassword), made);
        // The older password column stays 0; a new password leaves no trace there.
        QCOMPARE(s.field(1, "v09__04").number(), 0.0);
        QVERIFY(s.session.aliases().isEmpty());
    }

    void secondChangeTakesTheNewPasswordAsTheOldOne()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow(*s.app, s.session).pressOk(QStringLiteral("admin"), QStringLiteral("secret"));
        // Gives the same text as new password and confirmation, so a refusal can come only from
        // the old password.
        const auto change = [&](const char *from, const char *to) {
            applyPasswordChange(*s.app, s.session, QStringLiteral("BASE\\"),
                                {QString::fromUtf8(from), QString::fromUtf8(to), QString::fromUtf8(to)});
        };
        change("secret", "first");
        // Refused, because first has already replaced secret. The check must read the table again
        // and not rely on the password typed at login.
        change("secret", "second");
        QCOMPARE(s.prompter.messages(), QStringList{QStringLiteral("Пароль не верен!")});
        change("first", "second");
        // Still the one message from before: the third change went through silently.
        QCOMPARE(s.prompter.messages().size(), 1);
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("second")));
        // The other rows keep theirs.
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ИВАНОВ"), QStringLiteral("Пароль")));
    }

    // Another workstation holds the row: nothing is written.
    void lockedRowChangesNothing()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow(*s.app, s.session).pressOk(QStringLiteral("admin"), QStringLiteral("secret"));
        // A second, shared handle plays the other workstation; opened exclusively it would block
        // the table and not just the row.
        auto other = Table::open(s.v09Path(), LoginStation::sharedOpen());
        // Record 1 is the row of ADMIN, the user logged in above.
        QVERIFY(other->lockRecord(1));
        applyPasswordChange(*s.app, s.session, QStringLiteral("BASE\\"), {"secret", "new1", "new1"});
        QCOMPARE(s.prompter.messages(), QStringList{QStringLiteral("EDIT: Ошибка блокировки v09.dbf!")});
        // Gives up the row before the passwords are tried, so the checks read the table without
        // the other handle.
        other.reset();
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("secret")));
        QVERIFY(!check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("new1")));
    }

    void cancelOrAMissingRowWritesNothing()
    {
        LoginStation s;
        addUsers(s);
        LoginFlow(*s.app, s.session).pressOk(QStringLiteral("admin"), QStringLiteral("secret"));
        // A verifier has a salt of its own, so writing even the same password again would change
        // this text; comparing it reveals any write.
        const QString before = s.field(1, "v09__08").text();
        ChangePassword(*s.app, s.session, s.vars, [&](const QString &) {
            // These entries would pass all the checks, so only the returned false keeps the change
            // from being made.
            s.vars.assign(QStringLiteral("prOldPassword"), Value(QStringLiteral("secret")));
            s.vars.assign(QStringLiteral("prPassword"), Value(QStringLiteral("x")));
            s.vars.assign(QStringLiteral("prPassword1"), Value(QStringLiteral("x")));
            return false;
        });
        // An id without a row: the change ends without writing and without a message.
        s.app->User_ID = 999;
        applyPasswordChange(*s.app, s.session, QStringLiteral("BASE\\"), {"secret", "x", "x"});
        QVERIFY(s.prompter.messages().isEmpty());
        QCOMPARE(s.field(1, "v09__08").text(), before);
    }

    // A users table of the older layout gets the verifier column with its rows kept; those rows
    // cannot log in, and the installation tool gives the administrator's row a password.
    void olderUsersTableIsUpgraded()
    {
        LoginStation s;
        // The older layout is today's without the verifier column, so other changes to the
        // catalogue carry over to this test.
        Schema older = SchemaCatalog::schema(QStringLiteral("v09"));
        older.remove(older.indexOf(kVerifierField));
        {
            // The block closes the table before the upgrade opens it.
            auto v09 = Table::create(s.v09Path(), older);
            v09->append(Record{Value(), Value(3), Value("ADMIN"), Value(12345), Value("Администратор"), Value(""),
                               Value("A"), Value(0)});
            v09->append(Record{Value(), Value(9), Value("KASSA"), Value(2222), Value("Кассир"), Value("заметка"),
                               Value("U"), Value(0)});
        }
        UpgradeContext context;
        context.programDir = s.dir.path();
        upgradeUsers(context);
        // The upgrade may run again on a table that already has the column; the checks below would
        // show a second column or lost rows.
        upgradeUsers(context); // nothing more to do

        QProcess python;
        // Reads the file with dbfread, a reader independent of the code that wrote it. Needs
        // python3 with that module installed. With -c the path is sys.argv[1].
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import dbfread,sys\n"
                 "t=dbfread.DBF(sys.argv[1],encoding='cp1251')\n"
                 "print(','.join(t.field_names))\n"
                 "for r in t: print('%s|%s|%s|%s|%s' % (r['V09__03'].strip(),r['V09__04'],r['V09__05'].strip(),"
                 "r['V09__06'].strip(),r['V09__08']))"),
             s.v09Path()});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The new column goes behind V09__99, the last of the older ones, and before the hidden
        // _NullFlags.
        QCOMPARE(lines.value(0),
                 QStringLiteral("V09__01,V09__02,V09__03,V09__04,V09__05,V09__06,V09__07,V09__99,V09__08,_NullFlags"));
        QCOMPARE(lines.value(1).section(u'|', 0, 3), QStringLiteral("ADMIN|12345|Администратор|"));
        QCOMPARE(lines.value(2).section(u'|', 0, 3), QStringLiteral("KASSA|2222|Кассир|заметка"));
        // The upgrade itself makes no verifier; one would begin with a dollar sign.
        QVERIFY(!lines.value(2).section(u'|', 4).startsWith(QLatin1Char('$')));

        QCOMPARE(remit::checkUser(s.session, QStringLiteral("BASE\\"), QStringLiteral("admin"), QString()),
                 LoginCheck::OlderPassword);
        // The row is there, has the role A and lacks a verifier, so it gets a password and no
        // second administrator is added.
        QCOMPARE(ensureFirstAdministrator(s.v09Path(), QStringLiteral("start")), FirstAdmin::PasswordSet);
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("admin"), QStringLiteral("start")));
        // The older number 12345 is cleared once the verifier is set, while the id 3 in the next
        // line is kept.
        QCOMPARE(s.field(1, "v09__04").number(), 0.0);
        QCOMPARE(s.field(1, "v09__02").number(), 3.0);
        // Other rows are left as they were; their users still need a password from someone.
        QCOMPARE(remit::checkUser(s.session, QStringLiteral("BASE\\"), QStringLiteral("kassa"), QString()),
                 LoginCheck::OlderPassword);
    }

    void firstAdministratorIsMadeOnce()
    {
        LoginStation s;
        // A blank password is refused before anything is made: the next call still answers Created
        // and not Kept.
        QVERIFY_THROWS_EXCEPTION(std::exception, ensureFirstAdministrator(s.v09Path(), QStringLiteral("  ")));
        QCOMPARE(ensureFirstAdministrator(s.v09Path(), QStringLiteral("start")), FirstAdmin::Created);
        // An administrator with a password keeps it, so a second run of the installation cannot
        // reset it; other does not work below.
        QCOMPARE(ensureFirstAdministrator(s.v09Path(), QStringLiteral("other")), FirstAdmin::Kept);
        LoginUser user;
        QVERIFY(
            check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("start"), &user));
        QCOMPARE(user.role, QStringLiteral("A"));
        QVERIFY(!check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("other")));

        // The login ADMIN taken by a plain user with no verifier is no administrator to give a password.
        LoginStation taken;
        // The null password makes the row look like one to be given a password; the role U is what
        // must stop it, with an exception.
        taken.addUser({"ADMIN", "Не администратор", QString(), "U", 1});
        QVERIFY_THROWS_EXCEPTION(std::exception, ensureFirstAdministrator(taken.v09Path(), QStringLiteral("start")));
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
