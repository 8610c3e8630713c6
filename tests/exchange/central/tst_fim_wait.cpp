// Waiting for the central server leaves the program alive: while the stand-in keeps silent (or
// answers late) the main window goes on painting, a busy notice says what is awaited, and a
// command's key on the main window starts nothing. The reply is the one the blocking exchange gives.

#include "exchange/central/fim_link.h"
#include "exchange/central/fim_send.h"
#include "exchange/central/fim_stub_process.h"
#include "exchange/central/fim_test_link.h"
#include "shell/main_window.h"
#include "ui/dialogs/busy_window.h"
#include "ui/dialogs/qt_prompter.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

using namespace remit;
using namespace remit::test;

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

FimLink stubLink(int port, Prompter *prompter)
{
    FimLink link;
    link.settings = demoSettings(port);
    link.clock = &demoClock();
    link.timeouts = shortWaits();
    link.prompter = prompter;
    return link;
}

FimReply check401(FimLink &link)
{
    return send401(link, QStringLiteral("77"), QStringLiteral("20240314"), QStringLiteral("1.00"),
                   QStringLiteral("3012000000001"), QStringLiteral("123"), QStringLiteral("1"));
}

} // namespace

class TstFimWait : public QObject {
    Q_OBJECT
private slots:
    void windowsStayAliveWhileTheServerIsAwaited_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent server") << "silent"
                                       << "3"
                                       << "ФИМ : Нет соединения #3";
        QTest::newRow("late answer") << "late 1000 confirm Принято"
                                     << "0"
                                     << "Принято";
    }

    void windowsStayAliveWhileTheServerIsAwaited()
    {
        QFETCH(QString, script);
        QFETCH(QString, code);
        QFETCH(QString, text);
        StubProcess stub;
        QVERIFY(stub.start(script + u'\n'));

        MainWindow main;
        main.resize(640, 480);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        int commands = 0;
        auto *command = new QAction(&main);
        command->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        main.addAction(command);
        connect(command, &QAction::triggered, [&] { ++commands; });
        PaintCounter counter;
        main.workspace()->viewport()->installEventFilter(&counter);

        // What the operator and the window system do while the exchange runs.
        int ticks = 0;
        QString notice;
        QTimer timer;
        timer.setInterval(100);
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            main.workspace()->viewport()->update();
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *busy = qobject_cast<BusyWindow *>(w); busy && busy->isVisible())
                    notice = busy->text();
            }
            if (ticks == 2) { // the operator clicks the main window and presses a command's key
                main.activateWindow();
                QTest::keyClick(main.windowHandle(), Qt::Key_N, Qt::ControlModifier);
            }
        });
        timer.start();

        QtPrompter prompter(&main);
        FimLink link = stubLink(stub.port(), &prompter);
        counter.paints = 0;
        const FimReply reply = check401(link);
        timer.stop();

        QCOMPARE(reply.code, code);
        QCOMPARE(reply.text, text);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY2(counter.paints >= 3, qPrintable(QString::number(counter.paints)));
        QVERIFY2(notice.startsWith(fimWaitText(QStringLiteral("401"))), qPrintable(notice));
        QCOMPARE(commands, 0);
        QVERIFY(!QApplication::activeModalWidget());

        // The same key reaches its command once the wait is over.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(main.windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(commands, 1);

        // Without the windows the exchange blocks and gives the same reply.
        FimLink blocking = stubLink(stub.port(), nullptr);
        const FimReply same = check401(blocking);
        QCOMPARE(same.code, code);
        QCOMPARE(same.text, text);
    }

    void failureOfTheWorkReachesTheCaller()
    {
        QtPrompter prompter;
        bool ran = false;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prompter.waitFor(QStringLiteral("x"), [&] {
            ran = true;
            throw std::runtime_error("broken");
        }));
        QVERIFY(ran);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TstFimWait)
#include "tst_fim_wait.moc"
