// The confirmed transfers window on the screen (offscreen): the period asked before it opens, its
// caption over the period and its place kept under the plain caption, its grids and toolbar, the
// keys that do nothing here, the annulment's question by the Delete key, and the list header and
// transfer shown only.

#include "../confirmed/confirmed_fixture.h"

#include "core/app/csfw_tables.h"
#include "core/app/ini_access.h"
#include "support/modal_answerer.h"
#include "transfers/forms/per_addedit.h"
#include "transfers/forms/spis_addedit.h"
#include "transfers/forms/spr_pack.h"
#include "ui/controls/buttons.h"
#include "ui/controls/txtbase.h"
#include "ui/dialogs/sel_period.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"
#include "ui/toolbar/main_toolbar.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

struct Station : ConfirmedFixture {
    DataSession main{SessionSettings::mainSession()};
    double paid = 0, sent = 0;
    Station()
    {
        OpenAllTables(main, dir.path(), prompter);
        Confirmed a(1);
        paid = confirmed(a);
        confirmedTransfer(paid, TransferRow(1, 100, 2));
        Confirmed b(2);
        b.stamp = int(journal(QDateTime(QDate(2024, 3, 14), QTime(16, 45, 5))));
        sent = confirmed(b);
    }
    UiContext context() { return UiContext{&oapp, &prompter, nullptr, &vars, &main, &clock}; }

    // The window as its menu row opens it, the period dialog answered by `answer`.
    spr_pack *openWindow(const std::function<void(sel_period *)> &answer)
    {
        auto *period = ModalAnswerer::answerDialog<sel_period>(answer);
        auto *w = new spr_pack(context(), &functions);
        const bool opened = baseform::open(w);
        if (!period->done() || period->failed())
            qWarning("the period was not asked");
        if (!opened)
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("the window is not active");
        return w;
    }
    spr_pack *openWindow()
    {
        return openWindow([](sel_period *d) { d->cmdOKClick(); });
    }
};

void closeWindow(spr_pack *w)
{
    QPointer<spr_pack> guard(w);
    w->close();
    QTRY_VERIFY(guard.isNull());
}

void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QTest::sendKeyEvent(QTest::Press, w, key, text, mods);
    QTest::sendKeyEvent(QTest::Release, w, key, text, mods);
}

QString cell(smart_grid *grid, int row, int column)
{
    return grid->gridModel()->data(grid->gridModel()->index(row, column), Qt::DisplayRole).toString();
}

} // namespace

class TestSprPack : public QObject {
    Q_OBJECT

private slots:
    // The period comes first; the window shows its lists with the time one was sent, the period in
    // its caption, and a toolbar that only views, copies, prints and reloads.
    void theWindowOverAPeriod()
    {
        Station s;
        QString asked;
        spr_pack *w = s.openWindow([&](sel_period *d) {
            asked = d->Caption();
            d->txtDataIn->setFocus();
            d->txtDataIn->selectAll();
            QTest::keyClicks(d->txtDataIn, QStringLiteral("14.03.2024"));
            d->txtDataOut->setFocus();
            d->cmdOKClick();
        });
        QVERIFY(w);
        QCOMPARE(asked, QStringLiteral("Подтвержденные переводы"));
        QCOMPARE(w->objectName(), QStringLiteral("frmPack"));
        QCOMPARE(w->Caption(), QStringLiteral("Подтвержденные переводы за период с 14.03.2024 по 15.03.2024"));
        QCOMPARE(w->grdListSpis->ColumnCount(), 13);
        QCOMPARE(w->grdListSpis->gridModel()->rowCount(), 2);
        // Highest number first: the sent list, with its time.
        QCOMPARE(cell(w->grdListSpis, 0, 2).trimmed(), QStringLiteral("2"));
        QVERIFY2(cell(w->grdListSpis, 0, 3).contains(QStringLiteral("16:45")), qPrintable(cell(w->grdListSpis, 0, 3)));
        QCOMPARE(cell(w->grdListSpis, 1, 3).trimmed(), QString());
        for (const ToolButton off : {cmdNew, cmdSave, cmdImport, cmdExport})
            QVERIFY(!w->ToolBar->button(off)->isEnabled());
        for (const ToolButton on : {cmdNewCopy, CmdPrint, cmdReLoad, cmdEdit, cmdDel})
            QVERIFY(w->ToolBar->button(on)->isEnabled());
        closeWindow(w);
        // The place and the splitter are kept under the plain caption.
        const QString dir = s.dir.path() + u'/';
        const QString periodCaption = QStringLiteral("Подтвержденные переводы за период с 14.03.2024 по 15.03.2024");
        QVERIFY(!readIniValue(dir, QStringLiteral("Подтвержденные переводы_Split_v1"), QStringLiteral("SplitPosition"))
                     .isEmpty());
        QVERIFY(
            !readIniValue(dir, QStringLiteral("Подтвержденные переводы"), QStringLiteral("WindowPositions")).isEmpty());
        QVERIFY(
            readIniValue(dir, periodCaption + QStringLiteral("_Split_v1"), QStringLiteral("SplitPosition")).isEmpty());
        QVERIFY(readIniValue(dir, periodCaption, QStringLiteral("WindowPositions")).isEmpty());
    }

    void aCancelledPeriodOpensNoWindow()
    {
        Station s;
        QVERIFY(!s.openWindow([](sel_period *d) { d->cmdCancelClick(); }));
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<spr_pack *>(top) || !top->isVisible());
    }

    // Insert anywhere and Delete in the transfers grid do nothing; Delete in the lists grid asks
    // the annulment's question.
    void keysThatDoNothing()
    {
        Station s;
        spr_pack *w = s.openWindow();
        QVERIFY(w);
        QVERIFY(w->model().goToList(s.paid));
        w->model().GetPer();
        w->grdListPer->setFocus();
        QTRY_VERIFY(w->grdListPer->hasFocus());
        press(w->grdListPer, Qt::Key_Insert);
        press(w->grdListPer, Qt::Key_Delete);
        QCOMPARE(s.prompter.messages(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());
        press(w->grdListPer, Qt::Key_Tab);
        QTRY_VERIFY(w->grdListSpis->hasFocus());
        press(w->grdListSpis, Qt::Key_Insert);
        QVERIFY(!QApplication::activeModalWidget());
        s.prompter.answer(MsgResult::No);
        press(w->grdListSpis, Qt::Key_Delete);
        QCOMPARE(s.prompter.messages(), QStringList{"Удалить партию переводов из 1 списка(ов)?"});
        QCOMPARE(s.readBack("BASE/v20.dbf").size(), 2);
        closeWindow(w);
    }

    // F4 shows the list header in the lists grid, the transfer in the transfers grid; both only
    // shown, with Cancel alone. The toolbar's Edit shows the header from either grid.
    void viewingByF4()
    {
        Station s;
        spr_pack *w = s.openWindow();
        QVERIFY(w);
        w->grdListSpis->setFocus();
        QTRY_VERIFY(w->grdListSpis->hasFocus());
        bool headerShownOnly = false;
        auto *header = ModalAnswerer::answerDialog<spis_addedit>(
            [&](spis_addedit *d) { headerShownOnly = !d->cmdOK->isEnabled() && d->cmdCancel->isEnabled(); });
        press(w->grdListSpis, Qt::Key_F4);
        QTRY_VERIFY(header->done());
        QVERIFY(!header->failed());
        QVERIFY(headerShownOnly);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->model().goToList(s.paid));
        w->model().GetPer();
        w->grdListPer->setFocus();
        QTRY_VERIFY(w->grdListPer->hasFocus());
        bool transferShownOnly = false;
        auto *transfer = ModalAnswerer::answerDialog<per_addedit>(
            [&](per_addedit *d) { transferShownOnly = !d->cmdOK->isEnabled() && d->cmdCancel->isEnabled(); });
        press(w->grdListPer, Qt::Key_F4);
        QTRY_VERIFY(transfer->done());
        QVERIFY(!transfer->failed());
        QVERIFY(transferShownOnly);

        // The toolbar's Edit with the transfers grid current shows the list's header.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->grdListPer->setFocus();
        QTRY_VERIFY(w->grdListPer->hasFocus());
        auto *byToolbar = ModalAnswerer::answerDialog<spis_addedit>([](spis_addedit *) {});
        w->ToolBar->button(cmdEdit)->click();
        QTRY_VERIFY(byToolbar->done());
        QVERIFY(!byToolbar->failed());
        closeWindow(w);
    }
};

QTEST_MAIN(TestSprPack)
#include "tst_spr_pack.moc"
