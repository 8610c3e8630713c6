// The working lists window on the screen (offscreen): its grids and toolbar, marking only in the
// lists grid, the keys between the grids, the row colours, the dialogs its keys open, and the
// splitter kept within its range and in USER.INI.

#include "../window/window_fixture.h"

#include "core/app/csfw_tables.h"
#include "core/app/ini_access.h"
#include "support/modal_answerer.h"
#include "transfers/forms/per_addedit.h"
#include "transfers/forms/spis_addedit.h"
#include "transfers/forms/spr_per.h"
#include "ui/controls/buttons.h"
#include "ui/controls/splitter.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"
#include "ui/toolbar/main_toolbar.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// Builds the scene on the fixture's tables and opens a main session over them. The context handed
// to a window holds pointers to members of this object, so a Station has to outlive the windows
// opened from it; the tests close theirs before leaving.
struct Station : WindowFixture {
    DataSession main{SessionSettings::mainSession()};
    Station() { OpenAllTables(main, dir.path(), prompter); }
    UiContext context() { return UiContext{&oapp, &prompter, nullptr, &vars, &main, &clock}; }

    // Gives null when the form refuses to open, which the callers check with QVERIFY. A window
    // that does not become active is only warned about here; the focus checks that follow are what
    // would then fail.
    spr_per *openWindow()
    {
        auto *w = new spr_per(context(), &functions);
        if (!baseform::open(w))
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("the window is not active");
        return w;
    }
};

// The window may be deleted later by the event loop and not inside close(), so a QPointer is
// watched until it turns null. The pointer passed in must not be used after this call.
void closeWindow(spr_per *w)
{
    QPointer<spr_per> guard(w);
    w->close();
    QTRY_VERIFY(guard.isNull());
}

// The event goes straight to the given widget, whichever one has the focus. The text is passed
// separately because a key code alone carries no character, and the marking keys are sent with
// theirs.
void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QTest::sendKeyEvent(QTest::Press, w, key, text, mods);
    QTest::sendKeyEvent(QTest::Release, w, key, text, mods);
}

// Adds up the mark field over the visible lists, reading the records of the source table and not
// the grid's cells. With two lists in view, 1.0 means one is marked and 2.0 both.
double marks(spr_per *w)
{
    double n = 0;
    WorkArea &lists = w->model().lists();
    for (const qint64 r : lists.visibleRecnos())
        n += lists.source().value(r, lists.fieldIndex(V20::Marked)).number();
    return n;
}

// Reads the brush of column 0 only, as the sample for its row.
QVariant background(smart_grid *grid, int row)
{
    return grid->gridModel()->data(grid->gridModel()->index(row, 0), Qt::BackgroundRole);
}

} // namespace

// Each slot builds its own Station, so no window or session passes from one test to the next.
class TestSprPer : public QObject {
    Q_OBJECT

private slots:
    void theWindowAsItOpens()
    {
        Station s;
        // Added before the window opens, so s.list holds two transfers here; in the other tests it
        // has one.
        addTransfer(s, s.list, TransferRow(2, 60, 2, 0, 0.4, 0));
        spr_per *w = s.openWindow();
        QVERIFY(w);
        QCOMPARE(w->Caption(), QStringLiteral("Подготовка переводов"));
        QCOMPARE(w->objectName(), QStringLiteral("frmPerev"));
        QCOMPARE(w->grdListSpis->gridModel()->rowCount(), 2);
        QCOMPARE(w->grdListSpis->ColumnCount(), 12);
        QCOMPARE(w->grdListPer->ColumnCount(), 9);
        for (smart_grid *totals : {w->grdListSum, w->grdPerSum}) {
            QVERIFY(!totals->isEnabled());
            // Without a focus policy the totals grids cannot be stopped at when Tab moves between
            // the two main grids.
            QCOMPARE(totals->focusPolicy(), Qt::NoFocus);
            QCOMPARE(totals->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(!totals->IsNeedSaveLayout);
        }
        QCOMPARE(w->ToolBar->button(cmdSave)->text(), QStringLiteral("Оплатить"));
        QCOMPARE(w->ToolBar->button(cmdImport)->text(), QStringLiteral("Прием информации"));
        QCOMPARE(w->ToolBar->button(cmdExport)->text(), QStringLiteral("Передача информации"));
        QVERIFY(w->ToolBar->button(cmdImport)->isEnabled());
        QVERIFY(!w->ToolBar->button(cmdExport)->isEnabled());
        // No list is marked yet; the same button is enabled once marks are set.
        QVERIFY(!w->ToolBar->button(cmdSave)->isEnabled());
        // Amounts through the picture, with thousands apart.
        QVERIFY(w->model().goToList(s.list));
        // The window opens on the dollar list, so the model is first moved to s.list. GetPer then
        // fetches that list's transfers, and the grid is refreshed after it to show the new rows.
        w->grdListSpis->Refresh();
        w->model().GetPer();
        w->grdListPer->Refresh();
        // The row is looked up and not assumed, since the pane also holds the fixture's own
        // transfer.
        const int row = w->grdListPer->gridModel()->rowOf(2);
        QCOMPARE(
            w->grdListPer->gridModel()->data(w->grdListPer->gridModel()->index(row, 3), Qt::DisplayRole).toString(),
            QStringLiteral("60.00"));
        // The incomplete transfer on its own background.
        QCOMPARE(background(w->grdListPer, row).value<QBrush>().color(), spr_per::incompleteColor());
        closeWindow(w);
    }

    // Marking keys work in the lists grid only; the marked totals follow at once.
    void markingOnlyInTheListsGrid()
    {
        Station s;
        spr_per *w = s.openWindow();
        QVERIFY(w);
        w->grdListSpis->setFocus();
        QTRY_VERIFY(w->grdListSpis->hasFocus());
        // Space marks the current list alone. Row 0 is then both marked and current, which has its
        // own colour.
        press(w->grdListSpis, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCOMPARE(marks(w), 1.0);
        QCOMPARE(background(w->grdListSpis, 0).value<QBrush>().color(), spr_per::markedCurrentColor());
        // Plus marks the remaining list as well, taking the sum from 1 to 2.
        press(w->grdListSpis, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
        QCOMPARE(marks(w), 2.0);
        QCOMPARE(w->grdListSum->gridModel()->rowCount(), 1);
        QVERIFY(w->ToolBar->button(cmdSave)->isEnabled());
        press(w->grdListSpis, Qt::Key_Tab);
        QTRY_VERIFY(w->grdListPer->hasFocus());
        QCOMPARE(w->model().focusedGrid(), WorkingGrid::Transfers);
        // Had Minus reached the lists, the sum would drop to 0 as it does at the end of this test;
        // it stays at 2.
        press(w->grdListPer, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
        press(w->grdListPer, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCOMPARE(marks(w), 2.0);
        // Enter in the transfers grid leads back to the lists.
        press(w->grdListPer, Qt::Key_Return);
        QTRY_VERIFY(w->grdListSpis->hasFocus());
        press(w->grdListSpis, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
        QCOMPARE(marks(w), 0.0);
        QCOMPARE(w->grdListSum->gridModel()->rowCount(), 0);
        closeWindow(w);
    }

    // Moving to another list shows its transfers.
    void thePaneFollowsTheCurrentList()
    {
        Station s;
        spr_per *w = s.openWindow();
        QVERIFY(w);
        // The first list is the dollar one and has no transfers, so the pane starts empty.
        QCOMPARE(w->model().listKey(), s.dollarList);
        QCOMPARE(w->grdListPer->gridModel()->rowCount(), 0);
        w->grdListSpis->setFocus();
        press(w->grdListSpis, Qt::Key_Down);
        // The test does not call GetPer here: the key alone has to move the model and refill both
        // the pane and its totals.
        QCOMPARE(w->model().listKey(), s.list);
        QCOMPARE(w->grdListPer->gridModel()->rowCount(), 1);
        QCOMPARE(w->grdPerSum->gridModel()->rowCount(), 1);
        closeWindow(w);
    }

    // Insert in the lists grid opens the header dialog; Insert in the transfers grid the transfer
    // dialog; Cancel writes nothing.
    void insertOpensTheDialogOfTheGrid()
    {
        Station s;
        spr_per *w = s.openWindow();
        QVERIFY(w);
        const qsizetype lists = s.readBack("BASE/v20_.dbf").size();
        w->grdListSpis->setFocus();
        // The answerer is set up before the key is pressed, because the dialog is modal and has to
        // be answered while it is open.
        auto *header = ModalAnswerer::answerDialog<spis_addedit>([](spis_addedit *) {});
        press(w->grdListSpis, Qt::Key_Insert);
        QTRY_VERIFY(header->done());
        QVERIFY(!header->failed());
        // The window must be active again after the dialog closes, or the transfers grid could not
        // take the focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->grdListPer->setFocus();
        QTRY_VERIFY(w->grdListPer->hasFocus());
        auto *transfer = ModalAnswerer::answerDialog<per_addedit>([](per_addedit *) {});
        press(w->grdListPer, Qt::Key_Insert);
        QTRY_VERIFY(transfer->done());
        QVERIFY(!transfer->failed());
        QCOMPARE(s.readBack("BASE/v20_.dbf").size(), lists);
        closeWindow(w);
    }

    void deletingAListByItsKey()
    {
        Station s;
        spr_per *w = s.openWindow();
        QVERIFY(w);
        w->grdListSpis->setFocus();
        // The reply is queued first, as the question comes up while the key is being handled.
        s.prompter.answer(MsgResult::Yes);
        press(w->grdListSpis, Qt::Key_Delete);
        QCOMPARE(s.prompter.messages().last(), QStringLiteral("Удалить список?"));
        // Of two lists one is left. The deleted one was current, so the model moves to s.list and
        // the pane shows its single transfer.
        QCOMPARE(w->grdListSpis->gridModel()->rowCount(), 1);
        QCOMPARE(w->model().listKey(), s.list);
        QCOMPARE(w->grdListPer->gridModel()->rowCount(), 1);
        closeWindow(w);
    }

    // The bar stays within 20 % to 80 % of the width and comes back where it was left; a stored
    // place outside the range is not taken.
    void theSplitter()
    {
        Station s;
        spr_per *w = s.openWindow();
        QVERIFY(w);
        w->resize(1000, 400);
        // A resize may take effect only after events are processed, hence the waiting comparison.
        QTRY_COMPARE(w->width(), 1000);
        // At a width of 1000 the range is 200 to 800. The fallback of -1 makes a range that was
        // never set fail the check.
        QCOMPARE(w->Split_v1->RangeMin().value_or(-1), 200);
        QCOMPARE(w->Split_v1->RangeMax().value_or(-1), 800);
        w->Split_v1->MovePane(Value(700));
        QCOMPARE(w->Split_v1->position(), 700);
        // 900 lies beyond 800, so the move is refused outright and not cut down to the limit: the
        // bar stays at 700.
        w->Split_v1->MovePane(Value(900));
        QCOMPARE(w->Split_v1->position(), 700);
        // The totals grids take their grids' widths.
        QCOMPARE(w->grdPerSum->width(), w->grdListPer->width());
        w->resize(600, 400);
        QTRY_COMPARE(w->width(), 600);
        // 80 % of 600 is 480, so the bar left at 700 has to be drawn in when the window narrows.
        QVERIFY(w->Split_v1->position() <= 480);
        // Read before closing, since the window is destroyed by then; the stored value and the
        // reopened window are both compared with it.
        const int left = w->Split_v1->position();
        closeWindow(w);
        const QString stored = readIniValue(s.dir.path() + u'/', QStringLiteral("Подготовка переводов_Split_v1"),
                                            QStringLiteral("SplitPosition"));
        QCOMPARE(stored.toInt(), left);

        w = s.openWindow();
        QVERIFY(w);
        QCOMPARE(w->Split_v1->position(), left);
        closeWindow(w);
        // Overwrites the stored place with 5, far below a fifth of the window's width, so the next
        // window has to place the bar within its range.
        saveIniValue(s.dir.path() + u'/', QStringLiteral("Подготовка переводов_Split_v1"),
                     QStringLiteral("SplitPosition"), QStringLiteral("5"));
        w = s.openWindow();
        QVERIFY(w);
        QVERIFY(w->Split_v1->position() >= w->Split_v1->RangeMin().value_or(0));
        closeWindow(w);
    }
};

QTEST_MAIN(TestSprPer)
#include "tst_spr_per.moc"
