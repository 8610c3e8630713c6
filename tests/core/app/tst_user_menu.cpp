/*
 * Follows a user menu from its table to the action behind a bar. The first half writes rows to
 * v02.dbf and lets userMenuBars filter, order and parse them in an evaluation context where
 * conditions can see the application as oapp. The second half turns the text of a bar into a
 * MenuCommand with TypeCmd and has MenuDispatcher run it, through the function registry, the
 * registered windows or the rounding switch. Rows, variables and configuration live in one
 * MenuStation for each test.
 */
#include "core/app/csfw.h"
#include "core/app/user_menu.h"
#include "core/app/user_menu_command.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// The members follow the columns of v02 after its first one, which write leaves blank. The last
// two default to empty text, so a plain bar needs only five values.
struct Row {
    int kind;
    const char *prompt;
    int bar;
    const char *popup;
    const char *form;
    const char *dop = "";
    const char *usl = "";
};

// An installation with a user menu table, the application object and a context to run in.
struct MenuStation {
    // Members are built in the order of their declaration: the folder must exist before the
    // session takes its path, and it is removed last, after the session and the application are
    // gone.
    QTemporaryDir dir;
    Vars vars;
    DataSession session{SessionSettings::window(), tableOpener(Paths(dir.path()))};
    FunctionRegistry registry;
    std::unique_ptr<CSFW> app;
    EvalContext context;

    // The configuration is written and closed before the application is created on the folder. The
    // v02 table is not made here, which the test of the missing table depends on.
    MenuStation()
    {
        QDir(dir.path()).mkpath(QStringLiteral("BASE"));
        QFile config(dir.filePath(QStringLiteral("CONFIG.INI")));
        config.open(QIODevice::WriteOnly);
        config.write("[Options]\r\nRounding=0\r\n");
        config.close();
        CsfwServices services;
        services.vars = &vars;
        app = std::make_unique<CSFW>(dir.path(), services);
        context = EvalContext(&session, &vars, &registry);
        // Gives conditions and commands access to the application's properties, such as
        // oapp.User_Role.
        context.app = app->asObject();
    }

    // Rows are numbered from 1 in the order of the list, so 0 for deletedRow means that none is
    // marked. The table closes on return and is then free to be opened by the menu code.
    void write(const QList<Row> &rows, int deletedRow = 0)
    {
        auto v02 =
            Table::create(dir.filePath(QStringLiteral("BASE/v02.dbf")), SchemaCatalog::schema(QStringLiteral("v02")));
        for (const Row &r : rows)
            v02->append(Record{Value(), Value(r.kind), Value(QString::fromUtf8(r.prompt)), Value(r.bar),
                               Value(QString::fromUtf8(r.popup)), Value(QString::fromUtf8(r.form)),
                               Value(QString::fromUtf8(r.dop)), Value(QString::fromUtf8(r.usl))});
        if (deletedRow)
            v02->setDeleted(deletedRow, true);
    }
    QString config() const
    {
        QFile f(dir.filePath(QStringLiteral("CONFIG.INI")));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }
};

// The installation's rows, in no particular order.
const QList<Row> kRows = {
    {1, "Банки", 2, "P_SPRAV_SUB", "spr_bank"},
    {1, "Валюты", 1, "p_sprav_sub", "@spr_val", "", "oapp.User_Role == 'A'"},
    {0, "Справочник \\<банков", 5, "p_Sprav", "p_Sprav_sub"},
    {1, "Только клиенту", 3, "p_Sprav", "spr_org", "", "oapp.ClientMode = 1"},
    {1, "Сломанное условие", 4, "p_Sprav", "spr_x", "", "no_such_function()"},
    {1, "Не логическое условие", 4, "p_Sprav", "spr_y", "", "1 + 1"},
    {1, "Округление по номиналу валюты", 30, "p_Tools", "#CR_ROUNDING",
     "KEY CTRL+R, \"Ctrl+R\" SKIP FOR oapp.Session_ID = 0"},
    {1, "Плохое предложение", 6, "p_Tools", "spr_z", "DO evil"},
    {1, "По своей колонке", 7, "p_Report", "rep01", "PICTURE 'bitmaps\\print.bmp'", "pad_number = 7 AND typeit = 1"},
    {1, "Удалённая строка", 8, "p_Report", "rep02"},
    {0, "Отчёты за период", 1, "p_Report", "p_Rep_sub"},
};

// Keeps the order of the bars, so comparing the prompts also checks the sorting.
QStringList prompts(const QList<UserMenuBar> &bars)
{
    QStringList list;
    for (const UserMenuBar &b : bars)
        list << b.prompt;
    return list;
}

} // namespace

// QTest needs this to carry a MenuCommand in a data column. The macro has to stand outside every
// namespace, hence the full name.
Q_DECLARE_METATYPE(remit::MenuCommand)

class TestUserMenu : public QObject {
    Q_OBJECT
private slots:
    // Sub-popups come first, so they exist before the bars that name them; then the command
    // bars by number. Rows whose condition is false, fails or is no logical are left out, and so
    // is a row whose clauses the menu notation refuses, which is reported.
    void barsComeFromTheRowsThatHold()
    {
        MenuStation s;
        // Row 10 is the deleted one. It has no condition, so only its deletion mark keeps it out.
        s.write(kRows, 10);
        // The condition of the currency row compares the role with A and holds only because of
        // this line.
        s.app->User_Role = QStringLiteral("A");
        // A number other than the first makes it visible whether the selection is put back
        // afterwards.
        s.session.select(3);
        QStringList refused;
        const QList<UserMenuBar> bars =
            userMenuBars(s.context, QStringLiteral("BASE\\"), 1,
                         [&](const QString &prompt, const std::exception &) { refused << prompt; });
        // The sub-popups have the numbers 1 and 5, the command bars 1, 2, 7 and 30. The bar with
        // number 7 also shows that a condition can read the columns of its own row.
        QCOMPARE(prompts(bars),
                 (QStringList{"Отчёты за период", "Справочник \\<банков", "Валюты", "Банки", "По своей колонке",
                              "Округление по номиналу валюты"}));
        // Only the refused clauses are reported; the rows whose condition failed or gave the
        // number 2 drop out silently.
        QCOMPARE(refused, QStringList{"Плохое предложение"});
        QVERIFY(bars.at(0).opensPopup() && bars.at(1).opensPopup() && !bars.at(2).opensPopup());
        QCOMPARE(bars.at(1).form, QStringLiteral("p_Sprav_sub"));
        // The popup name keeps the case it has in the table.
        QCOMPARE(bars.at(3).popup, QStringLiteral("P_SPRAV_SUB"));
        QCOMPARE(bars.at(3).bar, 2);
        // The quotes belong to the result: the clause is kept as the text of an expression, not as
        // its value.
        QCOMPARE(bars.at(4).clauses.picture, QStringLiteral("'bitmaps\\print.bmp'"));
        const UserMenuBar &rounding = bars.last();
        QVERIFY(rounding.roundingSwitch);
        QVERIFY(!bars.at(3).roundingSwitch);
        // The KEY clause is split at the comma into the key and the label shown for it.
        QCOMPARE(rounding.clauses.key, QStringLiteral("CTRL+R"));
        QCOMPARE(rounding.clauses.keyLabel, QStringLiteral("\"Ctrl+R\""));
        QCOMPARE(rounding.clauses.skipFor, QStringLiteral("oapp.Session_ID = 0"));
        // The cursor is gone and the caller's area is selected again.
        QVERIFY(s.session.aliases().isEmpty());
        QCOMPARE(s.session.selectedNumber(), 3);
    }

    void conditionsReadTheUser_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("administrator") << "A" << 0 << QStringList{"Валюты", "Банки"};
        // Text in a condition is compared with regard to case, so a small letter does not pass as
        // A.
        QTest::newRow("role in lower case is no administrator") << "a" << 0 << QStringList{"Банки"};
        // The role no longer fits the currency row, while client mode lets in the row that asks
        // for ClientMode = 1.
        QTest::newRow("user in client mode") << "U" << 1 << QStringList{"Банки", "Только клиенту"};
    }
    void conditionsReadTheUser()
    {
        QFETCH(QString, role);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        MenuStation s;
        // The bank row has no condition and serves as the control; the other two depend on the
        // role and on the mode.
        s.write({kRows.at(0), kRows.at(1), kRows.at(3)});
        s.app->User_Role = role;
        s.app->ClientMode = mode;
        QCOMPARE(prompts(userMenuBars(s.context, QStringLiteral("BASE\\"), 1)), expected);
    }

    void emptyTableGivesNoBars()
    {
        MenuStation s;
        s.write({});
        QVERIFY(userMenuBars(s.context, QStringLiteral("BASE\\"), 1).isEmpty());
    }

    void missingTableIsAnError()
    {
        MenuStation s;
        // The error must reach the caller, and no alias may stay open behind it.
        QVERIFY_THROWS_EXCEPTION(XbaseError, userMenuBars(s.context, QStringLiteral("BASE\\"), 1));
        QVERIFY(s.session.aliases().isEmpty());
    }

    void commandsByTheirFirstCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MenuCommand>("command");
        using K = MenuCommand::Kind;
        QTest::newRow("switch") << "#CR_ROUNDING" << MenuCommand{K::Status, "CR_ROUNDING"};
        // The blanks around the text go first, so the sign is still found as the first character;
        // the sign itself is not part of the name.
        QTest::newRow("procedure") << " @spr_val " << MenuCommand{K::Procedure, "spr_val"};
        QTest::newRow("command") << "=oapp.ShowInfo()" << MenuCommand{K::Command, "oapp.ShowInfo()"};
        // Without a leading sign the whole text is the name of a window.
        QTest::newRow("window") << "spr_bank" << MenuCommand{K::Window, "spr_bank"};
        // Blank text gives a command in its default state.
        QTest::newRow("empty") << "   " << MenuCommand{};
    }
    void commandsByTheirFirstCharacter()
    {
        QFETCH(QString, text);
        QFETCH(MenuCommand, command);
        QCOMPARE(TypeCmd(text), command);
    }

    void roundingSwitchTogglesAndIsWritten()
    {
        MenuStation s;
        MenuDispatcher dispatcher(*s.app);
        QList<std::tuple<QString, int, bool>> marks;
        // Records the check marks that the dispatcher would set on the menu, with popup, number
        // and state.
        dispatcher.marker = [&](const QString &popup, int bar, bool on) { marks << std::make_tuple(popup, bar, on); };
        const MenuCommand rounding = TypeCmd(QStringLiteral("#CR_ROUNDING"));
        dispatcher.run(rounding, 30, QStringLiteral("p_Tools"));
        // The configuration starts with 0, so the first run switches rounding on. The new value
        // goes into the field, the file and the mark.
        QCOMPARE(s.app->cr_rounding, 1);
        QVERIFY(s.config().contains(QStringLiteral("Rounding=1")));
        // Small letters and a longer name still reach the rounding switch, and the mark goes to
        // the bar that was run, here 31.
        dispatcher.run(TypeCmd(QStringLiteral("#cr_rounding_x")), 31, QStringLiteral("p_Tools"));
        QCOMPARE(s.app->cr_rounding, 0);
        QVERIFY(s.config().contains(QStringLiteral("Rounding=0")));
        QCOMPARE(marks, (QList<std::tuple<QString, int, bool>>{{"p_Tools", 30, true}, {"p_Tools", 31, false}}));

        // Any other switch does nothing.
        dispatcher.run(TypeCmd(QStringLiteral("#OTHER")), 32, QStringLiteral("p_Tools"));
        // An unknown switch adds no mark and leaves both the field and the file as they were.
        QCOMPARE(marks.size(), 2);
        QCOMPARE(s.app->cr_rounding, 0);
        QVERIFY(s.config().contains(QStringLiteral("Rounding=0")));
    }

    void barsRunTheirProceduresCommandsAndWindows()
    {
        MenuStation s;
        QStringList ran;
        // The procedure accepts from none to two arguments. The dispatcher passes the bar number
        // and then the popup name.
        s.registry.add(QStringLiteral("spr_val"), 0, 2, [&](EvalContext &, const Args &args) {
            ran << QStringLiteral("spr_val %1 %2").arg(args.integer(0)).arg(args.text(1));
            return Value(true);
        });
        MenuDispatcher dispatcher(*s.app);
        dispatcher.context = s.context;
        // A window gets the same two values, through a callback and not through the registry.
        dispatcher.registerWindow(QStringLiteral("spr_bank"), [&](int bar, const QString &popup) {
            ran << QStringLiteral("spr_bank %1 %2").arg(bar).arg(popup);
        });
        s.app->User_Kod = 41;

        // Procedure and window names are found whatever their case: both are registered in small
        // letters.
        dispatcher.run(TypeCmd(QStringLiteral("@SPR_VAL")), 1, QStringLiteral("p_sprav_sub"));
        // The text after the equals sign runs as a command in the context: 41 + 1 is stored in
        // mdone. It calls neither callback, so the list below has two entries.
        dispatcher.run(TypeCmd(QStringLiteral("=mdone = oapp.User_Kod + 1")), 2, QStringLiteral("p_Tools"));
        dispatcher.run(TypeCmd(QStringLiteral("Spr_Bank")), 3, QStringLiteral("p_Sprav"));
        QCOMPARE(ran, (QStringList{"spr_val 1 p_sprav_sub", "spr_bank 3 p_Sprav"}));
        QCOMPARE(s.vars.value(QStringLiteral("mdone")).number(), 42.0);
    }

    // Errors of the installation data: each reaches the caller (the error handler), and nothing of
    // a refused text runs.
    void badCommandsAreErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("unknown window") << "spr_none" << int(XbaseError::FileNotFound);
        QTest::newRow("unknown procedure") << "@spr_none" << int(XbaseError::FileNotFound);
        // The function exists in the language, but a bar may only start procedures that were
        // registered.
        QTest::newRow("built-in function is no procedure") << "@len" << int(XbaseError::FileNotFound);
        // A bar may give the name alone. With arguments or a second command the whole text is
        // refused, so mdone is never set.
        QTest::newRow("procedure with text of its own")
            << "@spr_val(1); mdone = 1" << int(XbaseError::CommandNotAllowed);
        // The procedure takes at most one argument, and the dispatcher always passes two.
        QTest::newRow("procedure taking one argument") << "@one_arg" << int(XbaseError::TooManyArguments);
        // A command that the grammar does not know is a syntax error, whereas QUIT below is
        // recognised and refused, which gives another number.
        QTest::newRow("command outside the grammar") << "=ERASE BASE\\v09.dbf" << int(XbaseError::SyntaxError);
        QTest::newRow("command the grammar refuses") << "=QUIT" << int(XbaseError::CommandNotAllowed);
    }
    void badCommandsAreErrors()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        MenuStation s;
        bool ran = false;
        // Serves both procedures, so a single flag tells whether either was called.
        const auto record = [&](EvalContext &, const Args &) {
            ran = true;
            return Value(true);
        };
        s.registry.add(QStringLiteral("spr_val"), 0, 2, record);
        s.registry.add(QStringLiteral("one_arg"), 0, 1, record);
        MenuDispatcher dispatcher(*s.app);
        dispatcher.context = s.context;
        try {
            dispatcher.run(TypeCmd(text), 1, QStringLiteral("p_Tools"));
            // Reached only if run returned normally; QFAIL then ends the test as failed.
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), number);
        }
        // The refusal has to come before the call: neither a procedure nor the assignment after
        // the semicolon may have taken effect.
        QVERIFY(!ran);
        QVERIFY(!s.vars.exists(QStringLiteral("mdone")));
        QVERIFY(QFile::exists(s.dir.filePath(QStringLiteral("CONFIG.INI"))));
    }
};

QTEST_GUILESS_MAIN(TestUserMenu)
#include "tst_user_menu.moc"
