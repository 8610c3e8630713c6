/*
 * Checks the main window as the desktop of the application: its colour numbers, the state it keeps
 * across a restart, the caption of its active child and its close request. For the restart, one
 * window is saved to a directory and a second is restored from it. For the close request, the
 * environment binds a callback to the window, the callback runs the exit routine, and the scripted
 * answer decides whether the close goes through.
 */
#include "core/app/csfw.h"
#include "core/app/desktop_state.h"
#include "core/app/shutdown.h"
#include "platform/xbase/session/data_session.h"
#include "shell/main_window.h"
#include "support/scripted_prompter.h"
#include "ui/window/environment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

QMdiSubWindow *addWindow(MainWindow &main, const QString &caption)
{
    // The subwindow takes ownership of the label and the workspace owns the subwindow, so callers
    // must not delete the result.
    auto *sub = main.workspace()->addSubWindow(new QLabel(caption));
    sub->setWindowTitle(caption);
    sub->show();
    return sub;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void colourNumbersAreThePlatforms()
    {
        // 1 + 512 + 196608 = 197121, with red in the low byte.
        QCOMPARE(MainWindow::toRgbNumber(QColor(1, 2, 3)), qint64(1 + 2 * 256 + 3 * 65536));
        QCOMPARE(MainWindow::fromRgbNumber(255), QColor(255, 0, 0));
        // 16711680 is 255 * 65536, so only the blue byte is set.
        QCOMPARE(MainWindow::fromRgbNumber(16711680), QColor(0, 0, 255));
    }

    void desktopSurvivesARestart()
    {
        QTemporaryDir dir;
        {
            // This window is destroyed at the end of the block, so the second one can learn the
            // state only from what was saved.
            MainWindow before;
            before.show();
            before.setWindowMode(0);
            // The arguments are top, then left: the frame checked below has x = 30 and y = 20.
            // resizeTo takes width, then height.
            before.moveTo(20, 30);
            before.resizeTo(700, 500);
            // Read from the low byte up, this is red 0x60, green 0x40 and blue 0x20, the reverse
            // of the usual web order.
            before.setBackgroundColor(0x204060);
            // Waits until the window is really on screen, so that the saved frame is the one it
            // was given.
            QVERIFY(QTest::qWaitForWindowExposed(&before));
            saveDesktop(before, dir.path(), "Main");
        }
        MainWindow after;
        restoreDesktop(after, dir.path(), "Main");
        after.show();
        QCOMPARE(after.windowMode(), 0);
        QCOMPARE(after.frame(), QRect(30, 20, 700, 500));
        QCOMPARE(after.backgroundColor(), qint64(0x204060));
        QCOMPARE(after.workspace()->background().color(), MainWindow::fromRgbNumber(0x204060));
        QVERIFY(after.backgroundPicture().isEmpty());
    }

    void activeWindowCaption()
    {
        MainWindow main;
        main.show();
        QVERIFY(main.activeWindowCaption().isEmpty());
        QMdiSubWindow *banks = addWindow(main, "Банки");
        main.workspace()->setActiveSubWindow(banks);
        QCOMPARE(main.activeWindowCaption(), QStringLiteral("Банки"));
    }

    // Closing the main window runs the exit routine; No keeps everything, Yes lets the close through.
    void closeRequestRunsTheExitRoutine_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no") << MsgResult::No << false;
        QTest::newRow("yes") << MsgResult::Yes << true;
    }
    void closeRequestRunsTheExitRoutine()
    {
        QFETCH(MsgResult, answer);
        QFETCH(bool, closed);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("TEMP"));
        // A leftover work file serves as a witness: it must vanish when the exit goes through and
        // survive when it is refused.
        QFile work(dir.filePath("TEMP/x.tmp"));
        QVERIFY(work.open(QIODevice::WriteOnly));
        // Closed here because an open file cannot be deleted on some platforms.
        work.close();

        MainWindow main;
        main.show();
        QMdiSubWindow *shown = addWindow(main, "one");
        QMdiSubWindow *hiddenBefore = addWindow(main, "two");
        hiddenBefore->hide();

        test::ScriptedPrompter prompter;
        prompter.answer(answer);
        CsfwServices s;
        s.prompter = &prompter;
        s.desktop = &main;
        CSFW app(dir.path(), s);
        app.LocalPath = dir.path() + "/";
        app.ClientMode = 1;
        DataSession session;
        environment env;
        env.Init(session);
        int asked = 0;
        // The callback's result decides the close: false refuses it, true lets it pass. The
        // counter shows that one close request asks once.
        env.Set(session, &main, [&] {
            ++asked;
            return OnShutdown(&app, {});
        });
        QCOMPARE(session.settings().decimals, 2);
        QCOMPARE(session.settings().memoWidth, 120);

        // close() returns whether the close was accepted. With No the exit routine yields false,
        // so the window stays visible and x.tmp remains; with Yes both are gone.
        QCOMPARE(main.close(), closed);
        QCOMPARE(asked, 1);
        QCOMPARE(prompter.messages(), QStringList{"Завершить работу?"});
        QCOMPARE(main.isVisible(), !closed);
        QCOMPARE(QFile::exists(dir.filePath("TEMP/x.tmp")), !closed);
        if (!closed) {
            // Every window is back, also the one hidden before the exit routine began.
            QVERIFY(shown->isVisible());
            QVERIFY(hiddenBefore->isVisible());
            QVERIFY(env.hasExitBinding());
        } else {
            // The binding is gone: the program quits without asking again.
            QVERIFY(!env.hasExitBinding());
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
