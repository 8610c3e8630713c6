/*
 * Builds the program menus over a temporary workstation and checks them after a real login. A Desk
 * writes the rows of the v02 table, creates the menus and logs in through the dialog; the tests
 * then read popup texts, trigger bars and look at what ran. Enabled and checked states depend on
 * the current user, window and focus, so tests that change the window or focus ask the menu host
 * to refresh before they look. Commands leave their traces in a list, a variable, the
 * configuration or the set of open windows.
 */
#include "core/app/build_constants.h"
#include "core/login/tst_login_station.h"
#include "platform/xbase/eval/function_registry.h"
#include "shell/login_dialog.h"
#include "shell/main_window.h"
#include "shell/menu_program.h"
#include "support/modal_answerer.h"
#include "ui/controls/txtbase.h"
#include "ui/window/baseform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

using namespace remit;
using test::LoginStation;
using test::ModalAnswerer;

namespace {

// A list window that would ask at its close box; it counts the questions.
class AskingWindow : public baseform {
public:
    using baseform::baseform;
    // The false answer is meant to hold the window open, so a window that still goes away on the
    // menu's close command was not stopped by this question.
    bool QueryUnload() override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

// One row of the menu table in short form. Kind 0 hangs the popup named in form under the bar;
// kind 1 makes an ordinary command of form.
struct MenuRow {
    int kind;
    const char *prompt;
    int bar;
    const char *popup;
    const char *form;
    // A condition that must be true for the row to appear; rows with an empty one are kept. It
    // stands before dop so that a row can give a condition and leave dop out.
    const char *usl = "";
    const char *dop = "";
};

// The main window of one workstation with its menus, before and after a login.
struct Desk {
    // The order matters for destruction: the menus are built on the station, window and function
    // registry, so they are declared after them and go first.
    LoginStation station;
    MainWindow window;
    FunctionRegistry functions;
    // A pointer, because the menus can only be built in the constructor body, once the services
    // and the table are ready.
    std::unique_ptr<ProgramMenus> menus;
    QStringList ran;

    // With no rows the table is still created, just empty, so a login then shows the system menu
    // alone.
    explicit Desk(const QList<MenuRow> &rows = {})
    {
        // Set before the menus are created, so that they and the login find the desktop window and
        // caption in place.
        station.app->services().desktop = &window;
        station.app->cMainWindCaption = NAME_MAIN_WINDOW;
        auto v02 = Table::create(station.dir.filePath(QStringLiteral("BASE/v02.dbf")),
                                 SchemaCatalog::schema(QStringLiteral("v02")));
        for (const MenuRow &r : rows)
            v02->append(Record{Value(), Value(r.kind), Value(QString::fromUtf8(r.prompt)), Value(r.bar),
                               Value(QString::fromUtf8(r.popup)), Value(QString::fromUtf8(r.form)),
                               Value(QString::fromUtf8(r.dop)), Value(QString::fromUtf8(r.usl))});
        // Records its two arguments, the bar number and the popup name, so a test can see what the
        // dispatcher passed.
        functions.add(QStringLiteral("spr_val"), 2, 2, [this](EvalContext &, const Args &args) {
            ran << QStringLiteral("spr_val %1 %2").arg(args.integer(0)).arg(args.text(1));
            return Value(true);
        });
        menus = std::make_unique<ProgramMenus>(*station.app, window, station.session, station.vars, functions,
                                               &station.prompter, nullptr);
        menus->attach();
        menus->dispatcher().registerWindow(QStringLiteral("spr_demo"), [this](int bar, const QString &popup) {
            ran << QStringLiteral("spr_demo %1 %2").arg(bar).arg(popup);
            // Opening with the bar and popup ties the window to its menu row; the test of the
            // disabled row relies on that.
            baseform::open(new baseform(menus->uiContext()), bar, popup);
        });
        window.show();
    }
    // Runs before the members are destroyed, so open windows are released while the menus and the
    // station they refer to still exist.
    ~Desk() { baseform::releaseAll(window.workspace()); }

    // Logs in through the real dialog, as the start-up does.
    bool logIn(const QString &login, const QString &password)
    {
        // The class name is qualified because the parameter login hides it in this function. The
        // answerer is registered before Do(), which does not return until the dialog is closed.
        auto *answer = ModalAnswerer::answer<remit::login>([=](remit::login *d) {
            d->txtUserName->setText(login);
            d->txtUserPassword->setText(password);
            QTest::keyClick(d->txtUserPassword, Qt::Key_Return, Qt::ControlModifier);
        });
        const bool done = station.app->Do();
        delete answer;
        return done;
    }

    QMenu *popup(const char *name) const { return menus->host().popup(QString::fromLatin1(name)); }
    // Reduces a menu to plain captions: mnemonic marks are dropped, the part after a tab is cut
    // and a separator becomes a dash. A bar with the text "Справка", a tab and "F1" gives just
    // "Справка".
    static QStringList texts(const QMenu *menu)
    {
        QStringList list;
        for (const QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(u'&').section(u'\t', 0, 0));
        return list;
    }
    // Finds a bar by its plain caption, cleaned the same way as in texts(). The result is null
    // when nothing matches, and callers use it at once, so the caption must be exact.
    QAction *bar(const char *popupName, const QString &text) const
    {
        for (QAction *a : popup(popupName)->actions()) {
            if (a->text().remove(u'&').section(u'\t', 0, 0) == text)
                return a;
        }
        return nullptr;
    }
    // Enabled states are brought up to date by the refresh, so a test that has just changed a
    // window or the focus must use this and not bar().
    QAction *refreshed(const char *popupName, const QString &text) const
    {
        menus->host().refreshMenuStates();
        return bar(popupName, text);
    }
};

// The popup name is written in several cases on purpose: p_bank, P_BANK and p_Bank must all mean
// one popup. The form column covers a window name, a function after @, an expression after = and a
// built-in command after #. The \< in a prompt marks the hot key and does not show in the caption.
const QList<MenuRow> kRows = {
    {1, "Банки", 1, "p_bank", "spr_demo"},
    {1, "Валюты", 2, "P_BANK", "@spr_val"},
    {0, "Банки и \\<валюты", 4, "p_Sprav", "p_Bank"},
    {1, "Команда", 3, "p_bank", "=mdone = oapp.User_Kod + 1"},
    {1, "Не для этого режима", 5, "p_Sprav", "spr_demo", "oapp.ClientMode = 0"},
    {1, "Нет такого меню", 1, "p_None", "spr_demo"},
    {1, "Округление по номиналу валюты", 30, "p_Tools", "#CR_ROUNDING"},
};

} // namespace

class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void systemMenuAfterLogin_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("tools");
        QTest::newRow("administrator") << "A" << QStringList{"Смена пароля", "-", "Настройка"};
        QTest::newRow("user") << "U" << QStringList{"Смена пароля"};
        // Only a capital A brings the administrator's bars; the comparison is case-sensitive.
        QTest::newRow("role in lower case") << "a" << QStringList{"Смена пароля"};
    }
    void systemMenuAfterLogin()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, tools);
        Desk desk;
        desk.station.addUser({"IVANOV", "ivanov", "pw", role, 5});
        QVERIFY(desk.logIn(QStringLiteral("ivanov"), QStringLiteral("pw")));
        // The title joins the caption set in Desk with the user's first field, not with the name
        // as typed.
        QCOMPARE(desk.window.windowTitle(), QStringLiteral("Массовые переводы | Пользователь: IVANOV"));
        QStringList pads;
        // Pad texts are taken raw, so the position of the mnemonic is checked too, unlike the
        // popup texts below.
        for (const QAction *a : desk.window.menuBar()->actions())
            pads << a->text();
        QCOMPARE(pads, (QStringList{"&Файл", "&Правка", "&Переводы", "&Отчеты", "&Справочники", "&Сервис", "&Помощь"}));
        QCOMPARE(Desk::texts(desk.popup("p_file")),
                 (QStringList{"Закрыть форму", "-", "Сохранить", "Сохранить как...", "-", "Настройка принтера",
                              "Формат страницы", "Печать", "-", "Завершить работу"}));
        QCOMPARE(Desk::texts(desk.popup("p_Edit")),
                 (QStringList{"Отказ", "Повтор", "-", "Вырезать", "Скопировать", "Вставить", "-", "Выделить все"}));
        // These popups exist even without rows, because rows can only be added to a popup that is
        // already defined.
        for (const char *empty : {"p_Docum", "p_Report", "p_Sprav"})
            QVERIFY(desk.popup(empty)->actions().isEmpty());
        QCOMPARE(Desk::texts(desk.popup("p_Tools")), tools);
        QCOMPARE(Desk::texts(desk.popup("p_help")), (QStringList{"Справка", "-", "О программе"}));
        QCOMPARE(desk.bar("p_file", "Завершить работу")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
        // The key is read here from the part of the text after the tab, which texts() cuts off.
        QCOMPARE(desk.bar("p_help", "Справка")->text().section(u'\t', 1), QStringLiteral("F1"));
    }

    // The rows of v02: a sub-popup before its bars, a row whose condition is false left out, a
    // row naming a popup nobody made reported, and each kind of command dispatched.
    void userMenuFromRows()
    {
        Desk desk(kRows);
        desk.station.addUser({"ADMIN", "Администратор", "secret", "A", 41});
        QVERIFY(desk.logIn(QStringLiteral("admin"), QStringLiteral("secret")));
        // The row for p_None is reported and skipped, and the login still succeeds. The row
        // conditioned on ClientMode = 0 is left out silently, so there is one message only.
        QCOMPARE(desk.station.prompter.messages(), QStringList{QStringLiteral("Menu popup p_None is not defined.")});
        QCOMPARE(Desk::texts(desk.popup("p_Sprav")), QStringList{"Банки и валюты"});
        // Both names lead to the same menu object, so bars added to p_bank show up under the
        // "Банки и валюты" bar.
        QCOMPARE(desk.popup("p_Sprav")->actions().first()->menu(), desk.popup("p_bank"));
        QCOMPARE(Desk::texts(desk.popup("p_bank")), (QStringList{"Банки", "Валюты", "Команда"}));
        QCOMPARE(Desk::texts(desk.popup("p_Tools")),
                 (QStringList{"Смена пароля", "-", "Настройка", "Округление по номиналу валюты"}));

        desk.bar("p_bank", "Валюты")->trigger();
        desk.bar("p_bank", "Команда")->trigger();
        // The user was added with number 41, and the row's expression adds one.
        QCOMPARE(desk.station.vars.value(QStringLiteral("mdone")).number(), 42.0);

        // A list window opened from its row holds that row disabled while it is open.
        QAction *banks = desk.bar("p_bank", "Банки");
        banks->trigger();
        // The function receives the popup name as its own row spells it, P_BANK, while the window
        // receives p_bank from its row.
        QCOMPARE(desk.ran, (QStringList{"spr_val 2 P_BANK", "spr_demo 1 p_bank"}));
        QVERIFY(!desk.refreshed("p_bank", "Банки")->isEnabled());
        // Releasing the windows frees the row, but the bar shows it only after the next refresh.
        baseform::releaseAll(desk.window.workspace());
        QVERIFY(desk.refreshed("p_bank", "Банки")->isEnabled());
    }

    void roundingBarTogglesAndWrites()
    {
        Desk desk(kRows);
        desk.station.addUser({"ADMIN", "Администратор", "secret", "A", 41});
        // The file says 1 before the login, so the unchecked bar below shows that the stored value
        // is not taken over.
        desk.station.writeConfig(desk.station.configText().toUtf8() + "[Options]\r\nRounding=1\r\n");
        QVERIFY(desk.logIn(QStringLiteral("admin"), QStringLiteral("secret")));
        QAction *rounding = desk.bar("p_Tools", "Округление по номиналу валюты");
        QVERIFY(rounding->isCheckable());
        QVERIFY(!rounding->isChecked()); // the switch starts every session off
        rounding->trigger();
        QVERIFY(rounding->isChecked());
        QCOMPARE(desk.station.app->cr_rounding, 1);
        QVERIFY(desk.station.configText().contains(QStringLiteral("Rounding=1")));
        rounding->trigger();
        QVERIFY(!rounding->isChecked());
        // The file held 1 after the first trigger, so the 0 found here was written by the second.
        QVERIFY(desk.station.configText().contains(QStringLiteral("Rounding=0")));
    }

    // "Печать" and "Закрыть форму" follow the active window; closing from the menu asks nothing.
    void fileBarsFollowTheActiveWindow()
    {
        Desk desk;
        desk.station.addUser({"ADMIN", "Администратор", "secret", "A", 41});
        QVERIFY(desk.logIn(QStringLiteral("admin"), QStringLiteral("secret")));
        // With no child window open there is nothing to print or close, so both bars are disabled.
        QVERIFY(!desk.refreshed("p_file", "Печать")->isEnabled());
        QVERIFY(!desk.refreshed("p_file", "Закрыть форму")->isEnabled());

        auto *form = new AskingWindow(desk.menus->uiContext());
        QVERIFY(baseform::open(form));
        // Activation can reach the host through events, so the test waits until the host names
        // this form before looking at the bars.
        QTRY_VERIFY(desk.menus->host().activeForm() == form);
        QVERIFY(!desk.refreshed("p_file", "Печать")->isEnabled());
        // The form's own flags are read at each refresh: printing starts out disallowed, and
        // setting the flag is enough to enable the bar.
        form->PrintEnabled = true;
        QVERIFY(desk.refreshed("p_file", "Печать")->isEnabled());
        form->Closable = false;
        QVERIFY(!desk.refreshed("p_file", "Закрыть форму")->isEnabled());
        form->Closable = true;
        QAction *close = desk.refreshed("p_file", "Закрыть форму");
        QVERIFY(close->isEnabled());
        close->trigger();
        // The subwindow may be removed later in the event loop, hence the polling. The form's
        // QueryUnload answers false, yet the window must go.
        QTRY_VERIFY(desk.window.workspace()->subWindowList().isEmpty());
    }

    // "Правка" works on the focused input as the input allows: a password box gives nothing away.
    void editBarsFollowTheFocusedInput()
    {
        Desk desk;
        desk.station.addUser({"ADMIN", "Администратор", "secret", "A", 41});
        QVERIFY(desk.logIn(QStringLiteral("admin"), QStringLiteral("secret")));
        auto *form = new baseform(desk.menus->uiContext());
        auto *box = new QLineEdit(form);
        auto *layout = new QVBoxLayout(form);
        layout->addWidget(box);
        QVERIFY(baseform::open(form));
        // A widget gets the keyboard focus only in an active window, and the edit bars act on the
        // focused input.
        desk.window.activateWindow();
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        box->setText(QStringLiteral("12345"));
        box->selectAll();
        // Emptied first, so the text found afterwards can only come from the copy command.
        // Triggering the action directly opens no menu and leaves the focus on the box.
        QApplication::clipboard()->clear();
        QVERIFY(desk.refreshed("p_Edit", "Скопировать")->isEnabled());
        desk.bar("p_Edit", "Скопировать")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12345"));
        // The text is unchanged; the echo mode alone must disable copying and cutting at the next
        // refresh.
        box->setEchoMode(QLineEdit::Password);
        QVERIFY(!desk.refreshed("p_Edit", "Скопировать")->isEnabled());
        QVERIFY(!desk.refreshed("p_Edit", "Вырезать")->isEnabled());
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
