/*
 * Tests the registry of document windows, then the calendar and the tree control. The registry
 * finds a class by library and name, keeps the holder it makes in a row counted from 1, and
 * returns how many documents of that name were held before, or -1 for an unknown class. The holder
 * opens its window in the workspace of the main window, and closing that window frees the row and
 * writes its period back to the shared variables. To have something to open, init registers a
 * window that can refuse to close and a class whose holder uses it.
 */
#include "platform/xbase/eval/vars.h"
#include "ui/controls/atreeview.h"
#include "ui/controls/f_calendar.h"
#include "ui/controls/txtbase.h"
#include "ui/test_host.h"
#include "ui/window/document_registry.h"
#include "ui/window/documents.h"
#include "ui/window/obj_docum.h"

#include <QCalendarWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// A document window that may refuse to close.
class test_docum : public obj_docum {
public:
    using obj_docum::obj_docum;
    // Set to false, it keeps the window open when its holder is destroyed.
    bool allowClose = true;
    bool QueryUnload() override { return allowClose; }
};

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    // The registry is given the context, so the main window and the variables are filled in before
    // it is built.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_host->show();
        m_vars = std::make_unique<Vars>();
        m_context = UiContext{};
        m_context.host = m_host.get();
        m_context.vars = m_vars.get();
        m_registry = std::make_unique<DocumentRegistry>(m_context);
        // Registered under the name that the holders in these tests carry in MainForm; this is how
        // a holder gets from a name to a window.
        m_registry->addWindow(QStringLiteral("frmDoc"), [](const UiContext &c) { return new test_docum(c); });
        m_registry->addClass(QStringLiteral("testlib"), QStringLiteral("testdoc"),
                             [](const UiContext &c, DocumentRegistry &r, QList<Value> &args) {
                                 // Name and MainForm are set before Init sees the arguments of the
                                 // call. The finished holder passes to the registry through the
                                 // returned pointer.
                                 auto holder = std::make_unique<documents>(c, &r);
                                 holder->Name = QStringLiteral("testdoc");
                                 holder->MainForm = QStringLiteral("frmDoc");
                                 holder->Init(args);
                                 return holder;
                             });
    }
    void cleanup()
    {
        // The order matters: holders refer to windows of the main window, and a closing window
        // writes its period to the variables, so the variables go last.
        m_registry.reset();
        m_host.reset();
        m_vars.reset();
    }

    // Two numbers are in play. The count of copies already held (0, then 1) is returned and goes
    // into the caption and object name of the second window, "# 1" and obj_docum1, while IDObject
    // is the row number, 2.
    void copiesAreNumberedAndTitled()
    {
        QCOMPARE(m_registry->ExecObject(QStringLiteral("testlib,testdoc")), 0);
        // Blanks and letter case in the library and class name make no difference: this is the
        // same class as above.
        QCOMPARE(m_registry->ExecObject(QStringLiteral(" TestLib ,TestDoc")), 1);
        QCOMPARE(m_registry->loadedLibraries().count(QStringLiteral("TESTLIB")), 1);
        obj_docum *first = m_registry->holder(1)->Document;
        obj_docum *second = m_registry->holder(2)->Document;
        QVERIFY(first && second);
        QCOMPARE(first->Caption(), QStringLiteral("Форма для документов-объектов"));
        QCOMPARE(first->objectName(), QStringLiteral("obj_docum"));
        QCOMPARE(second->Caption(), QStringLiteral("Форма для документов-объектов Окно # 1"));
        QCOMPARE(second->objectName(), QStringLiteral("obj_docum1"));
        QCOMPARE(second->IDObject, 2);
        QVERIFY(m_registry->holder(2)->ModeCreated);
        QCOMPARE(m_registry->rowName(2), QStringLiteral("TESTDOC"));
        QCOMPARE(m_host->workspace()->subWindowList().size(), 2);
    }

    // Rows 1 to 3 are filled and row 2 is released. The next document takes row 2, so the row
    // count stays at 3 and the numbers of the others do not change.
    void aFreedRowIsTakenBeforeANewOne()
    {
        for (int i = 0; i < 3; ++i)
            m_registry->NewDocument(QStringLiteral("testlib,testdoc"));
        m_registry->ReleaseDocum(2);
        QVERIFY(!m_registry->holder(2));
        // The class name is enough without its library, because the calls above have loaded
        // testlib.
        QCOMPARE(m_registry->NewDocument(QStringLiteral("testdoc")), 2); // two of that name held
        QCOMPARE(m_registry->LastDocum, 2);
        QCOMPARE(m_registry->holder(2)->IDObject, 2);
        QCOMPARE(m_registry->rowCount(), 3);
        m_registry->ReleaseDocum(7); // no such row: nothing happens
        QCOMPARE(m_registry->rowCount(), 3);
    }

    void classesAndArguments()
    {
        // An unknown class gives -1 and takes no row: the next document that succeeds is found in
        // row 1.
        QCOMPARE(m_registry->NewDocument(QStringLiteral("nosuchclass")), -1);
        // A class of a library not loaded yet is not found by its name alone.
        QCOMPARE(m_registry->NewDocument(QStringLiteral("mydoc1")), -1);
        // This class needs no library in front of it. Its first argument ends up in DK_ID.
        QCOMPARE(m_registry->NewDocument(QStringLiteral("documents"), {Value(15)}), 0);
        QCOMPARE(m_registry->holder(1)->DK_ID, 15);
        QCOMPARE(m_registry->ExecObject(QStringLiteral("doc,mydoc1")), 0);
        // Its window is not part of the program: nothing opens.
        QVERIFY(!m_registry->holder(2)->Document);
        QVERIFY(!m_registry->holder(2)->Show());
        // The call with "doc," has loaded the library, so the bare name is found now. The result
        // is 1 because the first holder still counts, even though it has no window.
        QCOMPARE(m_registry->NewDocument(QStringLiteral("mydoc1")), 1);
    }

    // A second Show succeeds with the window that is already there, so the pointer and the number
    // of subwindows stay the same.
    void showingAgainOpensNoSecondWindow()
    {
        m_registry->NewDocument(QStringLiteral("testlib,testdoc"));
        documents *holder = m_registry->holder(1);
        QVERIFY(holder->Show());
        obj_docum *window = holder->Document;
        QVERIFY(holder->Show());
        QCOMPARE(holder->Document.data(), window);
        QCOMPARE(m_host->workspace()->subWindowList().size(), 1);
    }

    void closingTheWindowFreesItsRowAndKeepsThePeriod()
    {
        // These two variables hold the period: the window takes it over on opening and hands it
        // back on closing. Here the end changes from 31 January to 28 February and the variable
        // follows.
        m_vars->setPublic(QStringLiteral("mdatain"), Value(QDate(2026, 1, 1)));
        m_vars->setPublic(QStringLiteral("mdataout"), Value(QDate(2026, 1, 31)));
        m_registry->ExecObject(QStringLiteral("testlib,testdoc"));
        obj_docum *window = m_registry->holder(1)->Document;
        QCOMPARE(window->DateStart, QDate(2026, 1, 1));
        window->DateEnd = QDate(2026, 2, 28);
        window->ReleaseForm();
        // The row is free as soon as ReleaseForm returns, while the subwindow disappears later in
        // the event loop, hence the waiting comparison below.
        QVERIFY(!m_registry->holder(1));
        QCOMPARE(m_vars->value(QStringLiteral("mdataout")).date(), QDate(2026, 2, 28));
        QTRY_COMPARE(m_host->workspace()->subWindowList().size(), 0);
    }

    void destroyingAHolderClosesAWindowThatAgrees_data()
    {
        QTest::addColumn<bool>("agrees");
        QTest::newRow("agrees") << true;
        QTest::newRow("refuses") << false;
    }
    void destroyingAHolderClosesAWindowThatAgrees()
    {
        QFETCH(bool, agrees);
        // Made directly and not through NewDocument, so the test owns the holder and can destroy
        // it at a chosen moment.
        auto holder = std::make_unique<documents>(m_context, m_registry.get());
        holder->MainForm = QStringLiteral("frmDoc");
        QVERIFY(holder->Show());
        // A guarded pointer, because the window may be deleted once its holder is gone.
        QPointer<obj_docum> window = holder->Document;
        // The cast holds because the factory for frmDoc makes a test_docum.
        static_cast<test_docum *>(window.data())->allowClose = agrees;
        holder.reset();
        // A window that agrees is marked as destroyed right away, but its object still exists at
        // this point; it leaves the workspace later. One that refuses outlives its holder.
        QCOMPARE(window && window->isDestroyed(), agrees);
        QTRY_COMPARE(m_host->workspace()->subWindowList().size(), agrees ? 0 : 1);
    }

    // The type the variable holds decides: a date takes the date, a date-time takes it with the
    // time at zero, and a text is left alone.
    void calendarWritesDatesOnly_data()
    {
        QTest::addColumn<QString>("held"); // what the box's variable holds
        QTest::addColumn<QString>("after");
        QTest::newRow("a date") << "date"
                                << "15.03.2026";
        QTest::newRow("a date-time") << "datetime"
                                     << "15.03.2026 00:00:00";
        QTest::newRow("a text stays") << "text"
                                      << "abc";
        QTest::newRow("no box") << "none"
                                << "";
    }
    void calendarWritesDatesOnly()
    {
        QFETCH(QString, held);
        QFETCH(QString, after);
        const QString var = QStringLiteral("pdate");
        if (held == u"date")
            m_vars->setPublic(var, Value(QDate(2026, 1, 2)));
        else if (held == u"datetime")
            m_vars->setPublic(var, Value(QDateTime(QDate(2026, 1, 2), QTime(10, 30))));
        else
            m_vars->setPublic(var, Value(QStringLiteral("abc")));
        auto *owner = new obj_docum(m_context);
        auto *box = new txtbase(owner);
        box->setControlSource(var);
        f_calendar calendar(m_context);
        // Without a box the calendar still opens and keeps its own value; there is just nothing to
        // write to.
        QVERIFY(calendar.Init(held == u"none" ? nullptr : box));
        // The time of 9:00 is there to show that SaveDate drops it: the value afterwards is 15
        // March at 00:00.
        calendar.Value = QDateTime(QDate(2026, 3, 15), QTime(9, 0));
        calendar.Show();
        QCOMPARE(calendar.oleCalendar->selectedDate(), QDate(2026, 3, 15));
        calendar.SaveDate();
        QVERIFY(!calendar.isVisible());
        QCOMPARE(calendar.Value, QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        if (held != u"none")
            QCOMPARE(box->text(), after);
        if (held == u"date")
            QCOMPARE(m_vars->value(var).date(), QDate(2026, 3, 15));
        if (held == u"datetime")
            QCOMPARE(m_vars->value(var).dateTime(), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
        // The box is a child of this window and goes with it.
        delete owner;
    }

    // The calendar looks for its buttons by the object names cmdOK and cmdCancel. Enter clicks the
    // first and Esc the second, though the keys arrive at the inner calendar control.
    void calendarKeysPressTheButtonsOfItsWindow()
    {
        f_calendar calendar(m_context);
        auto *ok = new QPushButton(&calendar);
        ok->setObjectName(QStringLiteral("cmdOK"));
        auto *cancel = new QPushButton(&calendar);
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        QSignalSpy oks(ok, &QPushButton::clicked);
        QSignalSpy cancels(cancel, &QPushButton::clicked);
        calendar.Init(nullptr);
        calendar.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        QTest::keyClick(calendar.oleCalendar, Qt::Key_Return);
        QTest::keyClick(calendar.oleCalendar, Qt::Key_Escape);
        QCOMPARE(oks.size(), 1);
        QCOMPARE(cancels.size(), 1);
        // Without the buttons the keys do nothing.
        f_calendar bare(m_context);
        bare.Init(nullptr);
        bare.Show();
        QTest::keyClick(bare.oleCalendar, Qt::Key_Return);
        QVERIFY(bare.isVisible());
    }

    void rightClicksOnTheTree()
    {
        QWidget window;
        auto *tree = new atreeview(&window);
        tree->resize(200, 200);
        int menus = 0;
        // The tree calls this to open its menu; counting the calls replaces a real menu, which
        // would block the test.
        tree->ShowMenu = [&] { ++menus; };
        tree->Init();
        QCOMPARE(tree->ImageListControl, QStringLiteral("_ImageList"));
        // The image list named in ImageListControl is expected in the window around the tree.
        QVERIFY(window.findChild<aimagelist *>(QStringLiteral("_ImageList")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(menus, 1); // an empty tree opens its menu

        auto *a = new QTreeWidgetItem(tree, {QStringLiteral("Первый")});
        auto *b = new QTreeWidgetItem(tree, {QStringLiteral("Второй")});
        // The first node is made current so that the right click on the second one has to move the
        // selection.
        tree->setCurrentItem(a);
        QSignalSpy clicks(tree, &atreeview::NodeClick);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(b).center());
        QCOMPARE(tree->currentItem(), b);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(menus, 2);
        // At y = 190 the click falls below both nodes. Once the tree has nodes such a click opens
        // no menu, unlike the click on the empty tree before.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(100, 190)); // beside the nodes
        QCOMPARE(menus, 2);
        // Switched off, the flag suppresses the NodeClick signal (clicks stays at 1) but not the
        // menu, whose count goes from 2 to 3.
        tree->IsNeedNodeClickRightMouseDown = false;
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(a).center());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(menus, 3);
    }

private:
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<Vars> m_vars;
    UiContext m_context;
    // Declared after the objects its context points at, so that it would also be destroyed before
    // them without cleanup.
    std::unique_ptr<DocumentRegistry> m_registry;
};

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
