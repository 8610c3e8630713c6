// The global error handler at the event boundary of a real program: an error thrown by a menu
// command or a button is logged with its routine stack, the box's OK leaves a program that goes on
// working (the same command works again), and Cancel ends it.

#include "core/errors/error_handler_boundary.h"
#include "platform/xbase/xbase_error.h"
#include "shell/error_box_app.h"
#include "support/scripted_prompter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using remit::test::ScriptedPrompter;

namespace {

// The report texts of DATA\error.dbf, read by python3-dbfread.
QStringList reports(const QString &programDir)
{
    // If python3 or dbfread fails, the output is not valid JSON and the list comes back empty, so
    // a caller's size check fails instead of passing by accident.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import dbfread, json, sys\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
                            "print(json.dumps([r['V15__04'] for r in t]))"),
             programDir + QStringLiteral("/DATA/error.dbf")});
    // Allows 60 seconds for a slow interpreter start; the Qt default is 30.
    p.waitForFinished(60000);
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out << v.toString();
    return out;
}

// A negative counter makes the routine throw before it counts: -1 stays -1, while 0 becomes 1. The
// caller changes the counter to turn the failure off between two runs of the same command.
void payLists(int *done)
{
    // The scope supplies the routine name and step() the code line; both turn up in the logged
    // report. The step has to be set before the throw for the report to name it.
    RoutineScope routine(QStringLiteral("fobr_301"));
    routine.step(QStringLiteral("lnNum = GetNum('v20')"));
    if (*done < 0)
        throw XbaseError(XbaseError::RecordInUseByAnother, QStringLiteral("Record is in use by another user."));
    ++*done;
}

// Opens the menu of the menu bar and chooses `action` in it, with the mouse.
void choose(QMainWindow &window, QMenu *menu, QAction *action)
{
    // actionGeometry() is relative to the widget that shows the action, so the pad is clicked in
    // the bar and the command in the menu.
    QMenuBar *bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The menu must be on screen before the second click can land on the command. A timeout here
    // returns from this helper only, and the calling test carries on to its own checks.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

} // namespace

class TstErrorHandlerEvents : public QObject {
    Q_OBJECT
private slots:
    void init();
    void menuCommandErrorIsLoggedAndOkGoesOn();
    void unguardedButtonErrorStopsAtTheDelivery();
    void cancelEndsTheProgram();

private:
    // Held by pointer so that init() can replace it; replacing it also deletes the previous test's
    // directory and its log.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompter m_prompter;
    int m_quits = 0;
};

// QtTest runs this before each test function, so a test starts with an empty directory, no
// recorded messages and a quit count of zero.
void TstErrorHandlerEvents::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter.clear();
    m_quits = 0;
    // Works on a copy of the installed context, so fields other than the two set below keep their
    // values. A context must already be installed, since the result is dereferenced.
    ErrorHandlerContext context = *ErrorBoundary::context();
    context.programDir = m_dir->path();
    context.prompter = &m_prompter;
    // The quit callback only counts, so a test can observe the end of the program without the
    // process ending.
    ErrorBoundary::install(context, [this] { ++m_quits; });
}

void TstErrorHandlerEvents::menuCommandErrorIsLoggedAndOkGoesOn()
{
    QMainWindow window;
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Списки"));
    int done = -1; // the first choice fails on a lock
    QAction *pay = menu->addAction(QStringLiteral("Оплатить"));
    // The name passed to run() becomes the stack entry between main and fobr_301 in the report.
    QObject::connect(pay, &QAction::triggered, &window,
                     [&done] { ErrorBoundary::run(QStringLiteral("frmListSpis.Pay"), [&done] { payLists(&done); }); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The answer is queued first because the box is shown while the click is still being handled.
    m_prompter.answer(MsgResult::Ok);
    choose(window, menu, pay);
    QCOMPARE(m_prompter.messages().size(), 1);
    // The box text separates its lines with a bare carriage return, whereas the logged report is
    // split on CR LF below.
    QVERIFY(m_prompter.messages().first().startsWith(QStringLiteral("Error number: 109\r")));
    QCOMPARE(m_quits, 0);

    // The program goes on: the same menu command runs again and now succeeds.
    done = 0;
    choose(window, menu, pay);
    QCOMPARE(done, 1);
    // The count is still one, so the second run raised no box.
    QCOMPARE(m_prompter.messages().size(), 1);

    const QStringList log = reports(m_dir->path());
    QCOMPARE(log.size(), 1);
    const QStringList lines = log.first().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(2, 3),
             (QStringList{QStringLiteral("Error number: 109"),
                          QStringLiteral("Error message: Record is in use by another user."),
                          QStringLiteral("Line of code with error: lnNum = GetNum('v20')")}));
    QCOMPARE(lines.at(6), QStringLiteral("Program with error: fobr_301"));
    // The stack runs from the outermost routine to the innermost. The closing empty string is
    // there because the report ends with CR LF.
    QCOMPARE(lines.mid(7),
             (QStringList{QStringLiteral("      main"), QStringLiteral("      frmListSpis.Pay"),
                          QStringLiteral("      fobr_301"), QString()}));
}

void TstErrorHandlerEvents::unguardedButtonErrorStopsAtTheDelivery()
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Удалить"), &window);
    // The object name becomes the middle part of the program name expected in the message.
    button->setObjectName(QStringLiteral("cmdDelete"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&clicks] {
        // Thrown with no ErrorBoundary::run around it, so the exception leaves the slot and must
        // be caught where the application delivers the event. Only the first click throws; the
        // second shows that the button still works.
        if (++clicks == 1)
            throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File 'v09.dbf' does not exist."));
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    m_prompter.answer(MsgResult::Ok);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_prompter.messages().size(), 1);
    // A button emits clicked when the mouse is released, which is why the release event is the one
    // named.
    QVERIFY(m_prompter.messages().first().endsWith(
        QStringLiteral("Program with error: QPushButton.cmdDelete.MouseButtonRelease")));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(m_prompter.messages().size(), 1);
    QCOMPARE(reports(m_dir->path()).size(), 1);
}

void TstErrorHandlerEvents::cancelEndsTheProgram()
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    bool rest = false;
    QObject::connect(button, &QPushButton::clicked, &window, [&rest] {
        ErrorBoundary::run(QStringLiteral("frmEditNewForm.cmdOK.Click"), [&rest] {
            // Not an XbaseError: a plain standard exception must also reach the box and the log.
            throw std::runtime_error("broken");
            rest = true;
        });
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_prompter.answer(MsgResult::Cancel);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_quits, 1);
    QVERIFY(!rest);
    QCOMPARE(reports(m_dir->path()).size(), 1);
}

int main(int argc, char **argv)
{
    // The test has its own main because QTEST_MAIN would create a plain application object, and
    // the unguarded case depends on this class catching what escapes a slot.
    ErrorCatchingApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TstErrorHandlerEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error_handler_events.moc"
