/*
 * Drives a CSFW application object through start, login, message boxes, expression access, window
 * placement, error logging and shutdown, with the outside world replaced by fakes. A Fixture holds
 * a temporary program folder, a scripted prompter, a fake desktop and a fixed clock, and hands
 * them over as CsfwServices; the tests then read back what reached the fakes, the ini entries or
 * the log file. Where a test needs the login, the order is construct, Init, Do, and Destroy at the
 * end. Messages, object access, instance numbering and the error log are exercised without Init.
 * The single-instance mark is the state shared between tests, because they use one runtime
 * directory.
 */
#include "core/app/build_constants.h"
#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "core/app/program_globals.h"
#include "fake_desktop.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/xbase_error.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

// The runtime directory belongs to the test object, so it lives through the whole run. A test that
// calls Init successfully relies on the marks of earlier CSFW objects having been let go when
// those objects went out of scope.
class TestCsfw : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

    // Must be declared before the CSFW that uses it. Locals are destroyed in reverse order, so the
    // fakes and the program folder then outlive the application object.
    struct Fixture {
        QTemporaryDir dir;
        test::ScriptedPrompter prompter;
        test::FakeDesktop desktop;
        // The day, hour, minute and second are single digits on purpose of the checks: they show
        // where the texts pad with a zero (09:07:03, 05.03.2025) and where they do not (5 марта).
        FixedClock clock{QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3))};
        // The returned structure holds pointers into this fixture, not copies, so a test can
        // change f.desktop or f.clock after the CSFW is built and the object sees the change.
        // Hooks such as loginDialog are set on the returned structure before it is passed on.
        CsfwServices services(const QString &instanceDir)
        {
            CsfwServices s;
            s.prompter = &prompter;
            s.desktop = &desktop;
            s.clock = &clock;
            s.instanceDir = instanceDir;
            return s;
        }
    };

private slots:
    // QtTest calls this before each test function and data row, so the variable is in place before
    // a CSFW is built.
    void init()
    {
        // Each test its own single-instance mark.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    // The caption is picked in order: the one given in the call, else the title of the active
    // window, else the default warning. None of this needs Init to have run.
    void errMessageCaption()
    {
        Fixture f;
        CSFW app(f.dir.path(), f.services({}));
        app.ErrMessage("before any window");
        f.desktop.active = "Банки";
        app.ErrMessage("in a window");
        app.ErrMessage("given", "ОШИБКА!");
        const auto &shown = f.prompter.shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].caption, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(shown[1].caption, QStringLiteral("Банки"));
        QCOMPARE(shown[2].caption, QStringLiteral("ОШИБКА!"));
        for (const auto &s : shown)
            QCOMPARE(s.type, 48); // exclamation icon, one OK button
    }

    void captionNamesTheUser()
    {
        Fixture f;
        CSFW app(f.dir.path(), f.services({}));
        QVERIFY(app.Init());
        QCOMPARE(f.desktop.caption, NAME_MAIN_WINDOW);
        // Mode 2 is the maximised desktop, the state Init leaves until a login restores the stored
        // one.
        QCOMPARE(f.desktop.mode, 2);
        // The blanks and small letters are there to show that ShowCaption trims and upper-cases
        // the name: " ivanov " is shown as IVANOV. With no user name the caption is the bare
        // window name, as checked above.
        app.User_Name = " ivanov ";
        app.ShowCaption();
        QCOMPARE(f.desktop.caption, NAME_MAIN_WINDOW + " | Пользователь: IVANOV");
    }

    void secondCopyIsRefused()
    {
        // The two fixtures have separate program folders but share the runtime directory, so the
        // refusal depends on the mark and not on where the program lies.
        Fixture first, second;
        CSFW running(first.dir.path(), first.services({}));
        // This object has to stay in scope to the end of the test, since it holds the mark that
        // the second Init runs into.
        QVERIFY(running.Init());
        bool tablesOpened = false;
        CsfwServices s = second.services({});
        // The assignment is also the return value, so the hook would report success if called. The
        // later check of the flag then proves that Init stopped at the mark, before reaching the
        // tables.
        s.openAllTables = [&] { return tablesOpened = true; };
        CSFW another(second.dir.path(), s);
        QVERIFY(!another.Init());
        QCOMPARE(second.prompter.messages(),
                 QStringList{"Извините, но Вы можете запустить только одну копию программы!"});
        QCOMPARE(second.prompter.shown().first().caption, QStringLiteral("ВНИМАНИЕ!"));
        QVERIFY(!tablesOpened);
        QVERIFY(first.prompter.messages().isEmpty()); // the running copy is not affected
    }

    // A mark that cannot even be tried is reported as what it is, not as a second copy.
    void unusableMarkIsNoSecondCopy()
    {
        Fixture f;
        // A lock file left by an earlier test would keep mkpath from making a directory of the
        // same name, so it goes first.
        QFile::remove(m_runtime.filePath(QStringLiteral("KORVAND.lock")));
        // A directory standing where the lock file belongs makes the file impossible to create,
        // which is a different failure from a lock held by another copy.
        QVERIFY(QDir(m_runtime.path()).mkpath(QStringLiteral("KORVAND.lock")));
        CSFW app(f.dir.path(), f.services({}));
        QVERIFY(!app.Init());
        // Cleared before the messages are checked, because a failing check returns from the
        // function at once. A directory left behind would make Init fail in the later tests, which
        // use the same runtime directory.
        QDir(m_runtime.path()).rmdir(QStringLiteral("KORVAND.lock"));
        QCOMPARE(f.prompter.messages().size(), 1);
        const QString text = f.prompter.messages().first();
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось проверить")) && text.contains("KORVAND.lock"),
                 qPrintable(text));
    }

    // The rows separate two ways to fail: the dialog itself answers false, or it answers true but
    // leaves the login empty. Do has to return false for both.
    void loginStepAndItsOutcomes_data()
    {
        QTest::addColumn<bool>("response");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("result");
        QTest::newRow("good login") << true << "IVANOV" << true;
        QTest::newRow("cancelled") << false << "" << false;
        QTest::newRow("attempts used up") << true << "" << false;
    }
    void loginStepAndItsOutcomes()
    {
        QFETCH(bool, response);
        QFETCH(QString, login);
        QFETCH(bool, result);
        Fixture f;
        // The stored desktop differs from the maximised state set by Init, so the checks below can
        // tell whether Do restored it.
        saveIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowMode", "0");
        saveIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowPositions", "10,20");
        saveIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowSize", "800,600");
        bool menus = false;
        // The dialog hook has to fill fields of the CSFW, but the hook is handed to the
        // constructor before that object exists. The pointer is captured by reference and set
        // right after construction; the hook must not run before then.
        CSFW *self = nullptr;
        CsfwServices s = f.services({});
        s.loginDialog = [&] {
            self->User_Login = login;
            // Small letters here, so the capitals expected in the caption come from the program
            // and not from the test data.
            self->User_Name = login.toLower();
            return response;
        };
        s.buildMenus = [&] { menus = true; };
        CSFW app(f.dir.path(), s);
        self = &app;
        QVERIFY(app.Init());
        QCOMPARE(app.Do(), result);
        // The menus are built after a good login and left out otherwise, so the flag must equal
        // the result of Do.
        QCOMPARE(menus, result);
        // A good login moves Session_ID to 1; a failed one leaves it at 0.
        QCOMPARE(app.Session_ID, result ? 1 : 0);
        if (result) {
            QCOMPARE(f.desktop.mode, 0); // the desktop restored after the login
            // Positions are stored as top, left and QRect takes left, top: "10,20" becomes x 20, y
            // 10.
            QCOMPARE(f.desktop.rect, QRect(20, 10, 800, 600));
            QCOMPARE(f.desktop.caption, NAME_MAIN_WINDOW + " | Пользователь: IVANOV");
        } else {
            // A failed login skips the restore, so the desktop is still maximised from Init
            // although the ini file says mode 0.
            QCOMPARE(f.desktop.mode, 2);
        }
    }

    void endOfTheObjectSavesTheDesktop()
    {
        // A cancelled login: the desktop entries are written, the window maximised.
        Fixture f;
        CsfwServices s = f.services({});
        s.loginDialog = [] { return false; };
        CSFW app(f.dir.path(), s);
        QVERIFY(app.Init());
        QVERIFY(!app.Do());
        // Negative coordinates test the lower limit: top -8 and left -4 are written as "0,0",
        // while the size 1024 by 700 is written unchanged.
        f.desktop.rect = QRect(-4, -8, 1024, 700);
        // Destroy is called by hand so that the ini file can be read while the temporary folder
        // still exists.
        app.Destroy();
        QCOMPARE(readIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowMode"), QStringLiteral("2"));
        QCOMPARE(readIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowPositions"), QStringLiteral("0,0"));
        QCOMPARE(readIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowSize"), QStringLiteral("1024,700"));
        QCOMPARE(readIniValue(f.dir.path(), NAME_MAIN_WINDOW, "WindowColor"), QString::number(0xC0C0C0));
    }

    // The date is written in words with the day unpadded, the time with two digits per part, both
    // from the fixture's clock. Server and database come from the object's fields, so no
    // connection is needed.
    void informationBox()
    {
        Fixture f;
        CSFW app(f.dir.path(), f.services({}));
        app.SQLServer = "POST";
        app.SQLDatabase = "REMIT";
        app.ShowInfo();
        QCOMPARE(f.prompter.messages(),
                 QStringList{"Сегодня 5 марта 2025 года\nСейчас 09:07:03\n\nСервер: POST\nБаза данных: REMIT"});
        QCOMPARE(f.prompter.shown().first().caption, QStringLiteral("Информацмя"));
        QCOMPARE(f.prompter.shown().first().type, 64);
    }

    // Stored expressions reach the application as oapp, which the evaluator takes from
    // context.app. Property and method names match without regard to case, so oapp.user_name reads
    // User_Name.
    void storedExpressionsSeeTheObject()
    {
        Fixture f;
        Vars vars;
        CsfwServices s = f.services({});
        s.vars = &vars;
        CSFW app(f.dir.path(), s);
        app.ClientMode = -1;
        app.User_Name = "Иванов";
        app.SPS_Check_Payment = true;
        EvalContext context(nullptr, &vars);
        context.app = app.asObject();
        QCOMPARE(evaluateExpression("oapp.ClientMode <> 1", context), Value(true));
        QCOMPARE(evaluateExpression("UPPER(oapp.user_name)", context).text(), QStringLiteral("ИВАНОВ"));
        QCOMPARE(evaluateExpression("oapp.SPS_Check_Payment", context), Value(true));
        // The write goes through to the C++ member, as the next check shows. Types are strict: the
        // text "1" is refused for this numeric property with an XbaseError, and so is the reading
        // of an unknown name.
        app.asObject()->setProperty("cr_rounding", Value(1));
        QCOMPARE(app.cr_rounding, 1);
        QVERIFY_THROWS_EXCEPTION(XbaseError, app.asObject()->setProperty("cr_rounding", Value("1")));
        QVERIFY_THROWS_EXCEPTION(XbaseError, app.asObject()->property("NoSuchThing"));
        // The call from an expression passes both arguments on to the same ErrMessage that C++
        // code uses, so the box lands in the prompter.
        evaluateExpression("oapp.ErrMessage('Нет данных', 'ОШИБКА!')", context);
        QCOMPARE(f.prompter.messages(), QStringList{"Нет данных"});
        QCOMPARE(f.prompter.shown().first().caption, QStringLiteral("ОШИБКА!"));
    }

    // The published variables are found whatever the case of their names. The base path is the
    // program folder plus "/BASE\", and both dates start at the day passed in.
    void initialGlobals()
    {
        Vars vars;
        ProgramGlobals::initial("/opt/remit", QDate(2025, 1, 2)).publish(vars);
        QCOMPARE(vars.value("mbasepath").text(), QStringLiteral("/opt/remit/BASE\\"));
        QCOMPARE(vars.value("MDATAIN").date(), QDate(2025, 1, 2));
        QCOMPARE(vars.value("mdataout").date(), QDate(2025, 1, 2));
        QVERIFY(vars.isArray("mes_text"));
        // Array elements count from 1, so element 5 is May and element 12 December. The month
        // names are in the genitive, as a date written in words needs them.
        QCOMPARE(vars.element("mes_text", 5).text(), QStringLiteral("мая"));
        QCOMPARE(vars.element("mes_text", 12).text(), QStringLiteral("декабря"));
        QVERIFY(vars.value("mcheckfull").logical());
        QVERIFY(vars.value("mkontrlraz").text().isEmpty());
        QCOMPARE(vars.value("ghserver").number(), 0.0);
    }

    // AddInstance returns the window's number under its name, ignoring case, and moves the passed
    // structure in place. The first keeps its own place; number n lands 5*(n-1) to the right and
    // 23*(n-1) below it, whatever coordinates it came with. For n = 3 and a first at 100,50 that
    // gives 110,96.
    void instanceRegistryPlacesFurtherInstances()
    {
        Fixture f;
        CSFW app(f.dir.path(), f.services({}));
        InstanceWindow first{"Banks", 100, 50}, second{"BANKS", 0, 0}, third{"banks", 7, 7}, other{"Lists", 3, 4};
        QCOMPARE(app.AddInstance(first), 1);
        QCOMPARE(QPoint(first.left, first.top), QPoint(100, 50)); // the first stays where it is
        QCOMPARE(app.AddInstance(second), 2);
        QCOMPARE(QPoint(second.left, second.top), QPoint(105, 73));
        QCOMPARE(app.AddInstance(third), 3);
        QCOMPARE(QPoint(third.left, third.top), QPoint(110, 96));
        QCOMPARE(app.AddInstance(other), 1);
        QCOMPARE(QPoint(other.left, other.top), QPoint(3, 4));

        app.RemoveInstance("banks");
        app.RemoveInstance("Banks");
        // The size counts names, not windows: "Banks" with one window left, and "Lists".
        QCOMPARE(app.aInstances.size(), 2); // one instance still open
        InstanceWindow fourth{"Banks", 0, 0};
        // Numbers are not reused while a window of that name is open. Two of three were removed,
        // yet the next is 4, placed at 100+15, 50+69. Reusing a number could put the new window
        // exactly over an open one.
        QCOMPARE(app.AddInstance(fourth), 4);
        QCOMPARE(QPoint(fourth.left, fourth.top), QPoint(115, 119));
        app.RemoveInstance("Banks");
        app.RemoveInstance("Banks");
        // Removing an unknown name changes nothing; the one entry left is "Lists".
        app.RemoveInstance("nothing of that name");
        QCOMPARE(app.aInstances.size(), 1);
        InstanceWindow again{"Banks", 20, 30};
        // With its last window gone the name was forgotten, so numbering restarts at 1 and this
        // window's own place becomes the new starting point.
        QCOMPARE(app.AddInstance(again), 1);
        QCOMPARE(QPoint(again.left, again.top), QPoint(20, 30));
    }

    // Both writers append to one file in the program folder, creating the LOG folder when it is
    // absent. The user line comes from User_Login, the server line from SQLServer.
    void errorWritersAppendBlocksToTheLog()
    {
        Fixture f;
        CSFW app(f.dir.path(), f.services({}));
        app.User_Login = "ADMIN";
        app.SQLServer = "POST";
        app.Save_Error(1705, 12, "save_v20", "v20", "Рабочие списки", "File access is denied.", "v20.dbf");
        // The clock counts in milliseconds, so the second block is stamped one second later,
        // 09:07:04.
        f.clock.advance(1000);
        app.SaveLogODBCError(547, "Нарушение целостности", "UPDATE v09 SET password = 'x'");

        QFile file(f.dir.filePath("LOG/ERRLOG.TXT"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The log is kept in windows-1251, so the bytes have to be decoded before they are
        // compared with the text here.
        const QString text = QStringDecoder("windows-1251").decode(file.readAll());
        // The name differs from machine to machine, so the expected text takes it from the same
        // function as the program.
        const QString station = workstationName();
        // A block starts and ends with a line break, which leaves an empty line between two of
        // them. The ODBC block has ODBC as its module and no line, table or window. The statement
        // passed in does not appear: the command line ends after its label.
        QCOMPARE(text,
                 "\r\n********** 05.03.2025  09:07:03 **********"
                 "\r\nОшибка № 1705\r\nFile access is denied.\r\nМодуль: save_v20"
                 "\r\nСтрока: 12\r\nТаблица: v20\r\nОкно: Рабочие списки\r\nv20.dbf"
                 "\r\nПользователь: ADMIN\r\nКомпьютер: "
                     + station
                     + "\r\n"
                       "\r\n********** 05.03.2025  09:07:04 **********"
                       "\r\nОшибка № 547\r\nНарушение целостности\r\nМодуль: ODBC"
                       "\r\nСервер: POST\r\nКоманда "
                       "\r\nПользователь: ADMIN\r\nКомпьютер: "
                     + station + "\r\n");

        // A log folder that cannot be made costs the entry and nothing else.
        QTemporaryDir blocked;
        // A plain file takes the name LOG, so the folder cannot be made.
        QFile(blocked.filePath("LOG")).open(QIODevice::WriteOnly);
        CSFW other(blocked.path(), f.services({}));
        other.Save_Error(1, 1, "m", "t", "w", "lost");
        // Save_Error above returns normally although nothing could be written; the log's own write
        // is where the failure shows, as false.
        QVERIFY(!other.errorLog().write({1, "lost", "m", {}}));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCsfw)
#include "tst_csfw.moc"
