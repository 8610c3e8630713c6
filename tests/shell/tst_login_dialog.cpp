/*
 * Runs the login and password dialogs for real against a temporary workstation holding one user. A
 * test prepares the station, registers a modal answerer that will type into the dialog, and then
 * makes the blocking call that opens it. The outcome is read from the application's user id, the
 * recorded messages and the user data. One further test checks that the login dialog will not
 * start with an empty context.
 */
#include "core/login/login_flow.h"
#include "core/login/tst_login_station.h"
#include "shell/login_dialog.h"
#include "shell/login_dialog_password.h"
#include "support/modal_answerer.h"
#include "ui/controls/txtbase.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

using namespace remit;
using test::LoginStation;
using test::ModalAnswerer;

namespace {

// The context holds plain pointers into the station, so the station must outlive the context and
// the dialogs given it.
UiContext contextOf(LoginStation &s)
{
    UiContext c;
    c.oapp = s.app.get();
    c.prompter = &s.prompter;
    c.vars = &s.vars;
    c.mainSession = &s.session;
    return c;
}

void addAdmin(LoginStation &s)
{
    // The second value is the name shown in the password dialog's title, and the third is the
    // password the tests type.
    s.addUser({"ADMIN", "Администратор", "secret", "A", 7});
}

// Sends Ctrl+Enter to the focused widget, as a keyboard would, and to the dialog itself when
// nothing has the focus.
void confirm(QWidget *dialog)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return,
                    Qt::ControlModifier);
}

} // namespace

class TestLoginDialog : public QObject {
    Q_OBJECT
private slots:
    // Test mode redirects the standard paths, keeping the run away from the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The last login is offered with the focus on the password; Enter moves on and confirms
    // nothing; Ctrl+Enter logs in.
    void offersTheLastLoginAndLogsIn()
    {
        LoginStation s;
        addAdmin(s);
        // Written before the dialog opens, since the login it offers comes from this entry.
        s.writeConfig(s.configText().toUtf8() + "[Options]\r\nLastLoginUser=ADMIN\r\n");
        bool checked = false;
        auto *answer = ModalAnswerer::answer<login>([&](login *d) {
            // A failed check returns from this inner lambda only, so confirm() below still runs
            // and the dialog is not left waiting. The flag becomes true only if the checks before
            // it passed.
            [&] {
                QCOMPARE(d->windowTitle(), QStringLiteral("Вход в систему"));
                QCOMPARE(d->objectName(), QStringLiteral("frmLogin"));
                QCOMPARE(d->txtUserName->text(), QStringLiteral("ADMIN"));
                // Focus arrives with window activation, which takes some event handling, hence the
                // polling.
                QTRY_COMPARE(QApplication::focusWidget(), d->txtUserPassword);
                QCOMPARE(d->txtUserPassword->echoMode(), QLineEdit::Password);
                QCOMPARE(d->txtUserPassword->maxLength(), 16);
                QTest::keyClicks(d->txtUserPassword, QStringLiteral("secret"));
                QTest::keyClick(d->txtUserPassword, Qt::Key_Return);
                QVERIFY(d->isVisible());
                // Plain Enter must not use up an attempt, so the counter still has its full value.
                QCOMPARE(d->flow().countlogin, COUNT_LOGIN);
                checked = true;
            }();
            confirm(d);
        });
        QVERIFY(login::execute(contextOf(s)));
        QVERIFY(answer->done() && checked);
        delete answer;
        QCOMPARE(s.app->User_ID, 1);
        QVERIFY(s.prompter.messages().isEmpty());
    }

    // A refused entry keeps the dialog open with the focus on the login and the password gone;
    // the close box then ends the login like Cancel.
    void refusedEntryThenTheCloseBox()
    {
        LoginStation s;
        addAdmin(s);
        bool checked = false;
        auto *answer = ModalAnswerer::answer<login>([&](login *d) {
            [&] {
                // No last login is configured here, so the focus begins on the login name and not
                // on the password.
                QTRY_COMPARE(QApplication::focusWidget(), d->txtUserName);
                QTest::keyClicks(d->txtUserName, QStringLiteral("admin"));
                QTest::keyClick(d->txtUserName, Qt::Key_Tab);
                QTest::keyClicks(d->txtUserPassword, QStringLiteral("wrong"));
                confirm(d);
                QVERIFY(d->isVisible());
                QCOMPARE(s.prompter.messages(),
                         QStringList{QStringLiteral("Не найден пользователь или неверно указан пароль!")});
                QCOMPARE(QApplication::focusWidget(), d->txtUserName);
                QVERIFY(d->txtUserPassword->text().isEmpty());
                // One refused entry costs exactly one attempt.
                QCOMPARE(d->flow().countlogin, COUNT_LOGIN - 1);
                checked = true;
            }();
            // Stands outside the checks, so login::execute returns even when one of them fails.
            d->close();
        });
        QVERIFY(!login::execute(contextOf(s)));
        QVERIFY(answer->done() && checked);
        delete answer;
        QCOMPARE(s.app->User_ID, 0);
    }

    void refusesToOpenWithoutTheApplication()
    {
        UiContext nothing;
        // With no application in the context, Init() must return false; the dialog is never shown.
        login dialog(nothing);
        QVERIFY(!dialog.Init());
    }

    // The password dialog edits the caller's three variables; the change is written on OK.
    void passwordDialogChangesThePassword()
    {
        LoginStation s;
        addAdmin(s);
        // Logs in through the flow without a dialog, because the password change works on the
        // current user. The lower-case name matches the stored ADMIN.
        LoginFlow(*s.app, s.session).pressOk(QStringLiteral("admin"), QStringLiteral("secret"));
        bool checked = false;
        auto *answer = ModalAnswerer::answer<admin_changepassword>([&](admin_changepassword *d) {
            [&] {
                QCOMPARE(d->windowTitle(), QStringLiteral("Смена пароля для: Администратор"));
                QCOMPARE(d->objectName(), QStringLiteral("frmSetPassword"));
                for (txtbase *box : {d->txtOldPassword, d->txtNewPassword, d->txtNewPasswordConf}) {
                    // The limit is 14 characters here, against 16 in the login dialog.
                    QCOMPARE(box->maxLength(), 14);
                    QCOMPARE(box->echoMode(), QLineEdit::Password);
                }
                QTest::keyClicks(d->txtOldPassword, QStringLiteral("secret"));
                QTest::keyClicks(d->txtNewPassword, QStringLiteral("fresh1"));
                QTest::keyClicks(d->txtNewPasswordConf, QStringLiteral("fresh1"));
                checked = true;
            }();
            confirm(d);
        });
        runPasswordChange(contextOf(s));
        QVERIFY(answer->done() && checked);
        delete answer;
        QVERIFY(s.prompter.messages().isEmpty());
        // Checks the new password against the stored user, which proves that OK wrote the change
        // and did not just close the dialog.
        QVERIFY(check_user(s.session, QStringLiteral("BASE\\"), QStringLiteral("ADMIN"), QStringLiteral("fresh1")));
    }
};

QTEST_MAIN(TestLoginDialog)
#include "tst_login_dialog.moc"
