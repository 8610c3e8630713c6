/*
 * Tests modal dialogs built on edit_form, along with the date message and the refresh interval of
 * baseform. Before a test starts, init builds a new main window and a context that points at it
 * and at a scripted prompter, and the dialogs and forms of the test are made from that context. A
 * modal run blocks the test function, so the steps to play inside it are handed to ModalAnswerer
 * first; they leave their findings in local variables, which are compared once run() or SetTime()
 * has returned. CheckedDialog lets a test allow or refuse closing and counts how often it was
 * asked.
 */
#include "platform/os/clock.h"
#include "support/modal_answerer.h"
#include "support/scripted_prompter.h"
#include "ui/controls/basecheckbox.h"
#include "ui/controls/buttons.h"
#include "ui/test_host.h"
#include "ui/toolbar/refresh_timer.h"
#include "ui/toolbar/settimerinterval.h"
#include "ui/window/baseform.h"
#include "ui/window/dialog_placement.h"
#include "ui/window/edit_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

using namespace remit;
using namespace remit::test;

namespace {

// A dialog whose closing check the test decides.
class CheckedDialog : public edit_form {
    Q_OBJECT
public:
    using edit_form::edit_form;
    // The answer of QueryUnload. A test may change it while the dialog is open, as
    // closeBoxAsksTheClosingCheck does between two closes.
    bool allowClose = true;
    // Tells a way of closing that consults the check from one that goes past it: OK followed by
    // Cancel leaves 1 here, two closes by the close box leave 2.
    int asked = 0;
    QLineEdit *plainEdit = nullptr;
    bool QueryUnload() override
    {
        ++asked;
        return allowClose;
    }
};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so no window state
    // passes from one row to the next. If the main window does not become active the test is not
    // run, since the focus and key checks depend on it.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_host->show();
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        // Assigning new values drops what the last test left behind, such as queued answers,
        // recorded messages and the pointer to the local clock that showDateText puts into the
        // context.
        m_prompter = ScriptedPrompter();
        m_context = UiContext{};
        m_context.prompter = &m_prompter;
        m_context.host = m_host.get();
    }
    // Runs after the test function has returned, so dialogs held there by a unique_ptr are
    // destroyed before the main window.
    void cleanup() { m_host.reset(); }

    // Makes a dialog of 300 by 200 with one field in its body; the caller owns it. It stands among
    // the private slots, but Qt Test does not take it for a test because it returns a value.
    CheckedDialog *makeDialog()
    {
        auto *d = new CheckedDialog(m_context);
        d->plainEdit = new QLineEdit(d->body());
        auto *layout = new QVBoxLayout(d->body());
        layout->addWidget(d->plainEdit);
        d->resize(300, 200);
        return d;
    }

    // A row gives the key, the state of the two buttons, whether the dialog closes and what run()
    // returns. Ctrl+Enter depends on OK being enabled, while Esc cancels even with Cancel
    // disabled.
    void keysOfADialog_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<bool>("cancelEnabled");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("response");
        QTest::newRow("ctrl+enter confirms") << "ctrl+enter" << true << true << true << true;
        QTest::newRow("ctrl+enter with OK disabled falls through") << "ctrl+enter" << false << true << false << false;
        QTest::newRow("enter never confirms") << "enter" << true << true << false << false;
        QTest::newRow("enter on the OK button neither") << "enter on ok" << true << true << false << false;
        QTest::newRow("esc cancels") << "esc" << true << true << true << false;
        QTest::newRow("esc cancels with Cancel disabled") << "esc" << true << false << true << false;
    }
    void keysOfADialog()
    {
        QFETCH(QString, keys);
        QFETCH(bool, okEnabled);
        QFETCH(bool, cancelEnabled);
        QFETCH(bool, closes);
        QFETCH(bool, response);
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        dialog->Init();
        dialog->cmdOK->setEnabled(okEnabled);
        dialog->cmdCancel->setEnabled(cancelEnabled);
        bool stillOpen = false;
        // This function is played while run() blocks further down, so it must be set up before
        // that call.
        auto *answer = ModalAnswerer::answerDialog<CheckedDialog>([&](CheckedDialog *d) {
            d->plainEdit->setFocus();
            if (keys == u"ctrl+enter")
                QTest::keyClick(d->plainEdit, Qt::Key_Return, Qt::ControlModifier);
            else if (keys == u"enter")
                QTest::keyClick(d->plainEdit, Qt::Key_Return);
            else if (keys == u"enter on ok") {
                // Enter on a focused button commonly presses it. Here it must not, so that Enter
                // cannot confirm the dialog from anywhere the rows try it.
                d->cmdOK->setFocus();
                QTest::keyClick(d->cmdOK, Qt::Key_Return);
            } else
                QTest::keyClick(d->plainEdit, Qt::Key_Escape);
            // Taken inside the modal run, straight after the key, so that it shows what the key
            // did and not how the run ended.
            stillOpen = d->isVisible();
        });
        const Value result = dialog->run();
        // Has to be checked first: if the steps had not been played, stillOpen would keep its
        // initial false and read as a closed dialog.
        QVERIFY(answer->done());
        delete answer;
        QCOMPARE(!stillOpen, closes);
        QCOMPARE(result.logical(), response);
        QCOMPARE(dialog->Caption(), QStringLiteral("Модальная форма для диалогов"));
    }

    // The second field is created when the buttons already exist, so creation order alone would
    // put it behind them in the Tab order. The dialog has to arrange fields first, then OK and
    // Cancel.
    void opensOnTheFirstFieldWithTheButtonsLast()
    {
        std::unique_ptr<CheckedDialog> d(makeDialog());
        auto *second = new QLineEdit(d->body());
        d->body()->layout()->addWidget(second);
        // Shown without run(), so the test keeps control and needs no answerer.
        d->show();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QTRY_COMPARE(QApplication::focusWidget(), d->plainEdit);
        // The walk starts from plainEdit, which has the focus already; its place at the end of the
        // list proves that Tab wraps round from Cancel.
        const QList<QWidget *> expected{second, d->cmdOK, d->cmdCancel, d->plainEdit};
        for (QWidget *next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // OK sets Response to true before the closing check refuses, so the open dialog already holds
    // true. Cancel then closes without asking, although closing is still refused: asked stays at 1
    // and run() returns false.
    void refusedOkKeepsResponseTrueUntilCancel()
    {
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        dialog->Init();
        dialog->allowClose = false;
        bool afterOk = false;
        auto *answer = ModalAnswerer::answerDialog<CheckedDialog>([&](CheckedDialog *d) {
            d->cmdOK->click();
            afterOk = d->isVisible() && d->Response.logical();
            d->cmdCancel->click();
        });
        QCOMPARE(dialog->run(), Value(false));
        QVERIFY(answer->done());
        delete answer;
        QVERIFY(afterOk);
        QCOMPARE(dialog->asked, 1);
    }

    // Unlike Cancel, the close box goes through QueryUnload both times. The first close is
    // refused, the second is let through, and the result is false as for a cancelled dialog.
    void closeBoxAsksTheClosingCheck()
    {
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        dialog->Init();
        dialog->allowClose = false;
        bool refused = false;
        auto *answer = ModalAnswerer::answerDialog<CheckedDialog>([&](CheckedDialog *d) {
            d->close();
            refused = d->isVisible();
            d->allowClose = true;
            d->close();
        });
        QCOMPARE(dialog->run(), Value(false));
        QVERIFY(answer->done());
        delete answer;
        QVERIFY(refused);
        QCOMPARE(dialog->asked, 2);
    }

    // The last two callers lie near the edges. Centred over the one of 120 by 90, a dialog 300
    // wide would start at x = (120 - 300) / 2 = -90, so it has to be pushed back into the client
    // area.
    void dialogStandsOverItsCaller_data()
    {
        QTest::addColumn<QRect>("caller");
        QTest::newRow("middle") << QRect(100, 80, 400, 300);
        QTest::newRow("near the bottom right") << QRect(650, 420, 300, 200);
        QTest::newRow("top left corner") << QRect(0, 0, 120, 90);
    }
    void dialogStandsOverItsCaller()
    {
        QFETCH(QRect, caller);
        auto *form = new baseform(m_context);
        QVERIFY(baseform::open(form));
        form->subWindow()->setGeometry(caller);
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        // Init with a caller already places the dialog, which is why its position can be checked
        // without showing it.
        dialog->Init(form);
        QCOMPARE(dialog->P_Form, form);
        QCOMPARE(dialog->session(), form->session());
        QWidget *client = m_host->workspace()->viewport();
        // The position of the dialog is in screen coordinates while placeOverCaller works within
        // the client area, so the origin of that area is subtracted on both sides.
        const QPoint origin = client->mapToGlobal(QPoint(0, 0));
        const QRect callerRect(form->subWindow()->mapToGlobal(QPoint(0, 0)) - origin, form->subWindow()->size());
        QCOMPARE(dialog->pos() - origin, placeOverCaller(client->size(), callerRect, dialog->size()));
        const QPoint at = dialog->pos() - origin;
        // The margins are 5 at the left and 10 at the top, which win over 10 at the right and 30
        // at the bottom when the dialog does not fit. In a client area 600 high, a dialog 200 high
        // may start at 600 - 30 - 200 = 370 at the lowest.
        QVERIFY(at.y() >= 10 && at.x() >= 5);
        QVERIFY(at.y() + dialog->height() <= client->height() - 30 || at.y() == 10);
        QVERIFY(at.x() + dialog->width() <= client->width() - 10 || at.x() == 5);
    }

    void withoutCentringTheDialogStaysOnTheMainWindow()
    {
        auto *form = new baseform(m_context);
        QVERIFY(baseform::open(form));
        form->subWindow()->setGeometry(QRect(600, 400, 300, 200));
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        // Must be switched off before Init, because Init does the placing.
        dialog->ToCentr = false;
        dialog->Init(form);
        QPoint centre;
        auto *answer =
            ModalAnswerer::answerDialog<CheckedDialog>([&](CheckedDialog *d) { centre = d->frameGeometry().center(); });
        dialog->run();
        delete answer;
        // Centred by the toolkit on the main window (give or take the window frames).
        QVERIFY((centre - m_host->frameGeometry().center()).manhattanLength() < 60);
        // The caller is still known, and its session used.
        QCOMPARE(dialog->session(), form->session());
    }

    // Init without an argument takes the form that was just opened, and is therefore active, as
    // the caller.
    void callerDefaultsToTheActiveWindow()
    {
        auto *form = new baseform(m_context);
        QVERIFY(baseform::open(form));
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        dialog->Init();
        QCOMPARE(dialog->P_Form, form);
    }

    // The text given to ShowStatus stays until the mouse moves over the picture, which clears it.
    void statusBarPanel()
    {
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        QCOMPARE(dialog->ShowStatus(QStringLiteral("подсказка")), QString());
        QCOMPARE(dialog->statusText(), QStringLiteral("подсказка"));
        // Sent straight to the picture, so the result does not depend on where the real pointer
        // is.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog->Vimg1, &move);
        QCOMPARE(dialog->statusText(), QString());
        QCOMPARE(dialog->cmdOK->toolTip(), QStringLiteral("Завершить ввод (Ctrl + ENTER)"));
        QCOMPARE(dialog->cmdCancel->text(), QStringLiteral("Отмена"));
        QVERIFY(!dialog->Vimg1->pixmap().isNull());
    }

    // An empty mode becomes ADD, and other text is stored in upper case.
    void modeDefaultsToAdd()
    {
        std::unique_ptr<CheckedDialog> dialog(makeDialog());
        dialog->setMode(QString());
        QCOMPARE(dialog->Mode, QStringLiteral("ADD"));
        dialog->setMode(QStringLiteral("edit"));
        QCOMPARE(dialog->Mode, QStringLiteral("EDIT"));
    }

    // The fixed clock makes the text predictable: the day comes without a leading zero (5), the
    // time with them (09:05:03).
    void showDateText()
    {
        const FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
        m_context.clock = &clock;
        baseform form(m_context);
        form.ShowDate();
        QCOMPARE(m_prompter.messages(), QStringList{QStringLiteral("Сегодня 5 марта 2024 года\n\nСейчас 09:05:03")});
        QCOMPARE(m_prompter.shown().first().type, 0);
        QCOMPARE(m_prompter.shown().first().caption, QString());
    }

    // For the last row the digits of 500 arrive one by one: 5, then 50, and the third would pass
    // the highest value, so the box stays at 50.
    void refreshIntervalChoices_data()
    {
        QTest::addColumn<int>("running"); // seconds, 0 = off
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("after"); // seconds, 0 = off
        QTest::newRow("cancel keeps a running timer") << 30 << "cancel" << 30;
        QTest::newRow("cancel keeps it off") << 0 << "cancel" << 0;
        QTest::newRow("switch off") << 30 << "off" << 0;
        QTest::newRow("switch on gives the lowest") << 0 << "on" << 5;
        QTest::newRow("choose 40") << 30 << "40" << 40;
        QTest::newRow("a digit past the highest is refused") << 30 << "500" << 50;
    }
    void refreshIntervalChoices()
    {
        QFETCH(int, running);
        QFETCH(QString, action);
        QFETCH(int, after);
        baseform form(m_context);
        // The timer is started in milliseconds and read back in seconds: 30 becomes 30000 and
        // comes back as 30. For 0 it is not started.
        if (running > 0)
            form.RTimer->start(running * 1000);
        QString caption;
        bool offShownDisabled = false;
        auto *answer = ModalAnswerer::answerDialog<settimerinterval>([&](settimerinterval *d) {
            caption = d->Caption();
            // On opening, the tick for "off" and the enabled state of the interval box must be
            // opposites, whichever state the timer is in.
            offShownDisabled = d->chkTimerOff->isChecked() == !d->sprSetInterval->isEnabled();
            if (action == u"cancel") {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            if (action == u"off")
                d->chkTimerOff->setChecked(true);
            else if (action == u"on")
                d->chkTimerOff->setChecked(false);
            else {
                d->sprSetInterval->setFocus();
                d->sprSetInterval->selectAll();
                QTest::keyClicks(d->sprSetInterval, action);
                // Makes the box turn the typed text into its value before Ctrl+Enter confirms.
                d->sprSetInterval->interpretText();
            }
            QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
        });
        form.SetTime();
        QVERIFY(answer->done());
        delete answer;
        QCOMPARE(caption, QStringLiteral("Установка интревала обновления"));
        QVERIFY(offShownDisabled);
        // A stopped timer reports 0 seconds, so one column serves for both checks.
        QCOMPARE(form.RTimer->isActive(), after > 0);
        QCOMPARE(form.RTimer->seconds(), after);
    }

private:
    std::unique_ptr<TestHost> m_host;
    ScriptedPrompter m_prompter;
    UiContext m_context;
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
