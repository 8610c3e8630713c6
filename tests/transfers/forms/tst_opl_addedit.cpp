// The batch payment dialog on the screen (offscreen), driven by keys against the stand-in server,
// and "Оплатить" of the working window opening it.

#include "../payment/payment_fixture.h"

#include "core/app/csfw_tables.h"
#include "platform/report/preview/report_preview.h"
#include "support/modal_answerer.h"
#include "transfers/forms/dialog_view.h"
#include "transfers/forms/opl_addedit.h"
#include "transfers/forms/spr_per.h"
#include "ui/controls/buttons.h"
#include "ui/lookup/in_uo.h"
#include "ui/toolbar/main_toolbar.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

QLineEdit *boxOf(DialogView *view, const QString &name)
{
    QWidget *w = view->widgetOf(name);
    if (auto *field = qobject_cast<in_uo *>(w))
        return field->txtUO;
    return qobject_cast<QLineEdit *>(w);
}

// Into the box, as typed, then Tab out of it.
void typeInto(DialogView *view, const QString &name, const QString &text)
{
    QLineEdit *b = boxOf(view, name);
    QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(name));
    b->setFocus(Qt::TabFocusReason);
    QVERIFY2(b->hasFocus(), qPrintable(name));
    b->selectAll();
    typeText(b, text);
    QTest::keyClick(b, Qt::Key_Tab);
}

// A whole order: number, date, account, sum.
void typeOrder(DialogView *view, int n, const QString &number, const QString &sum, const QString &account = kIban1)
{
    const QString i = QString::number(n);
    typeInto(view, "txtNum" + i, number);
    typeInto(view, "TxtDate" + i, QStringLiteral("15.03.2024"));
    typeInto(view, "SelSch" + i, account);
    typeInto(view, "TxtSum" + i, sum);
}

bool red(opl_addedit &dialog, int order)
{
    for (QLabel *label : dialog.labelsOf(order)) {
        if (label->palette().color(QPalette::WindowText) != QColor(Qt::red))
            return false;
    }
    return true;
}

bool black(opl_addedit &dialog, int order)
{
    for (QLabel *label : dialog.labelsOf(order)) {
        if (label->palette().color(QPalette::WindowText) == QColor(Qt::red))
            return false;
    }
    return true;
}

QString shownRows(opl_addedit &dialog)
{
    QString rows;
    for (int n = 1; n <= 4; ++n)
        rows += dialog.view()->widgetOf("txtNum" + QString::number(n))->isVisible() ? u'+' : u'-';
    return rows;
}

void ctrlEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
}

} // namespace

class TestOplAddedit : public QObject {
    Q_OBJECT

    std::unique_ptr<PaymentFixture> f;
    std::unique_ptr<PrivateFrame> frame;
    std::unique_ptr<PaymentDialogModel> model;

    UiContext context() { return UiContext{&f->oapp, &f->prompter, nullptr, &f->vars, &f->session, &f->clock}; }
    void open(const BatchPaymentInput &input)
    {
        model.reset();
        frame = std::make_unique<PrivateFrame>(f->vars);
        declarePaymentVariables(*frame, input);
        model = std::make_unique<PaymentDialogModel>(f->env, f->fim);
    }
    static void show(opl_addedit &dialog)
    {
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private slots:
    void init() { f = std::make_unique<PaymentFixture>(); }
    void cleanup()
    {
        model.reset();
        frame.reset();
        f.reset();
    }

    // One currency: the second total hidden, the rows as the orders need them, the cover refusal
    // with the cursor on the sum, then two confirmed orders paid with Ctrl+Enter.
    void oneCurrencyByKeys()
    {
        f->serve(QStringLiteral("confirm\n"));
        open(PaymentFixture::byn(1000));
        opl_addedit dialog(context(), nullptr, *model);
        show(dialog);
        DialogView *view = dialog.view();
        QCOMPARE(dialog.Caption(), QStringLiteral("Подтверждение оплаты партии переводов"));
        QCOMPARE(dialog.objectName(), QStringLiteral("frmEditNewForm"));
        QCOMPARE(boxOf(view, "TxtSumAll1")->text(), QStringLiteral("1 000.00"));
        QVERIFY(boxOf(view, "TxtSumAll1")->isReadOnly());
        QVERIFY(!view->widgetOf("TxtSumAll2")->isVisible());
        QCOMPARE(dialog.findChild<QLabel *>("lblValAll1")->text(), QStringLiteral("BYN"));
        QCOMPARE(dialog.findChild<QLabel *>("lblValAll2")->text(), QString());
        QVERIFY(!dialog.cashGroup()->isVisible());
        QVERIFY(!view->widgetOf("TxtSumNal1")->isEnabled());
        // The server check applies: the box is not offered.
        QVERIFY(!view->widgetOf("chkDost")->isVisible());
        QCOMPARE(shownRows(dialog), QStringLiteral("+---"));
        QCOMPARE(boxOf(view, "TxtDate1")->text(), QStringLiteral("15.03.2024"));
        QVERIFY(!dialog.cmdOK->isEnabled());

        typeOrder(view, 1, "0042", "600");
        QCOMPARE(f->checks().size(), 1);
        QCOMPARE(shownRows(dialog), QStringLiteral("++--"));
        QVERIFY(black(dialog, 1));
        QVERIFY(dialog.cmdOK->isEnabled());
        ctrlEnter();
        QCOMPARE(f->prompter.messages().last(), QStringLiteral("Оплата партии должна быть полностью!"));
        QVERIFY(boxOf(view, "TxtSum1")->hasFocus());
        QVERIFY(dialog.isVisible());

        typeOrder(view, 2, "0043", "400");
        QCOMPARE(shownRows(dialog), QStringLiteral("++--"));
        QCOMPARE(f->checks().size(), 2);
        ctrlEnter();
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.Unload().logical());
        QCOMPARE(f->vars.value("pr10").number(), 400.0);
        QCOMPARE(f->vars.value("pr22").number(), 1.0);
    }

    // A refused order is red and keeps OK disabled; the same content is not sent again.
    void aRefusedOrderIsRed()
    {
        f->serve(QStringLiteral("refuse 17 Платежное поручение не найдено\nconfirm\n"));
        open(PaymentFixture::byn(1000));
        opl_addedit dialog(context(), nullptr, *model);
        show(dialog);
        DialogView *view = dialog.view();
        typeOrder(view, 1, "0042", "1000");
        QCOMPARE(f->prompter.messages(), QStringList{"Платежное поручение не найдено"});
        QVERIFY(red(dialog, 1));
        QVERIFY(!dialog.cmdOK->isEnabled());
        ctrlEnter();
        QVERIFY(dialog.isVisible());
        typeInto(view, "TxtSum1", "1000");
        QCOMPARE(f->checks().size(), 1);
        // Another number is another content: the server confirms it, the labels go black.
        typeInto(view, "txtNum1", "0044");
        typeInto(view, "TxtSum1", "1000");
        QCOMPARE(f->checks().size(), 2);
        QVERIFY(black(dialog, 1));
        QVERIFY(dialog.cmdOK->isEnabled());
    }

    // Two currencies: both totals and every row from the start, the second currency on row 2.
    void twoCurrenciesShowEveryRow()
    {
        f->serve(QStringLiteral("confirm\n"));
        open(PaymentFixture::twoCurrencies(7.86, 100));
        opl_addedit dialog(context(), nullptr, *model);
        show(dialog);
        DialogView *view = dialog.view();
        QCOMPARE(shownRows(dialog), QStringLiteral("++++"));
        QVERIFY(view->widgetOf("TxtSumAll2")->isVisible());
        QCOMPARE(dialog.findChild<QLabel *>("lblValAll2")->text(), QStringLiteral("USD"));
        QCOMPARE(dialog.findChild<QLabel *>("lblVal2")->text(), QStringLiteral("USD"));
        QCOMPARE(dialog.findChild<QLabel *>("lblVal3")->text(), QStringLiteral("BYN"));
    }

    // Esc, Cancel and the close box leave with no OK.
    void leavingWithoutOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("the close box") << "close";
    }
    void leavingWithoutOk()
    {
        QFETCH(QString, how);
        f->serve(QStringLiteral("confirm\n"));
        open(PaymentFixture::byn(100));
        opl_addedit dialog(context(), nullptr, *model);
        show(dialog);
        typeOrder(dialog.view(), 1, "0042", "100");
        QVERIFY(dialog.cmdOK->isEnabled());
        if (how == u"esc")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == u"cancel")
            QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.Unload().logical());
    }

    // "Оплатить" in the working window: the dialog over the marked lists' totals; paid, the list
    // leaves the window.
    void theWindowPaysThroughTheDialog()
    {
        f->serve(QStringLiteral("confirm\n"));
        // The window talks to the stand-in through the installation's own settings.
        f->oapp.ClientMode = 0;
        f->oapp.SPS_IP = QStringLiteral("10.0.0.5");
        f->oapp.SPS_Server_IP = QStringLiteral("127.0.0.1");
        f->oapp.SPS_Server_Port = f->fim.settings.serverPort;
        f->oapp.SPS_Date = QStringLiteral("20160101");
        // A list charged as the tariff charges it: the recount finds nothing to change.
        const double paid = addList(*f, ListRow(11));
        addTransfer(*f, paid, TransferRow(1, 100, 2, 0, 0.4));
        DataSession main{SessionSettings::mainSession()};
        OpenAllTables(main, f->dir.path(), f->prompter);
        UiContext c{&f->oapp, &f->prompter, nullptr, &f->vars, &main, &f->clock};
        auto *w = new spr_per(c, &f->functions);
        QVERIFY(baseform::open(w));
        QPointer<spr_per> guard(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(!w->ToolBar->button(cmdSave)->isEnabled());
        QVERIFY(w->model().goToList(paid));
        w->mark(1);
        w->RefreshToolBars();
        w->ToolBar->Refresh();
        QVERIFY(w->ToolBar->button(cmdSave)->isEnabled());
        const double total = w->env().session.area("ListSum").value("V22__04").number();

        QString seenTotal;
        // The keys of the dialog are the tests above; here the order goes in as remitctl types it,
        // then OK is pressed.
        // Then the receipt's preview comes up and is closed.
        ModalAnswerer *receipt = nullptr;
        bool receiptShown = false;
        auto *answer = ModalAnswerer::answer<opl_addedit>(
            [&](opl_addedit *d) {
                seenTotal = boxOf(d->view(), "TxtSumAll1")->text();
                receipt = ModalAnswerer::answer<ReportPreviewWindow>(
                    [&](ReportPreviewWindow *preview) {
                        receiptShown = true;
                        QMetaObject::invokeMethod(preview, "reject", Qt::QueuedConnection);
                    },
                    60000);
                QVERIFY(PaymentFixture::type(d->model(), PaymentFixture::order(1, "0042", "102.40")));
                d->view()->refresh();
                d->cmdOKClick();
                if (d->isVisible())
                    QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            },
            60000);
        w->ToolBar->button(cmdSave)->click();
        QTRY_VERIFY(answer->done());
        QVERIFY(!answer->failed());
        QVERIFY(receipt && receiptShown);
        QCOMPARE(total, 102.4);
        QCOMPARE(seenTotal, QStringLiteral("102.40"));
        QVERIFY(!w->model().goToList(paid));
        QCOMPARE(f->table("v20", {"v20__04", "v20__17"}), QStringList{"1 1"});
        QCOMPARE(f->framesOf("402").size(), 1);
        w->close();
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(TestOplAddedit)
#include "tst_opl_addedit.moc"
