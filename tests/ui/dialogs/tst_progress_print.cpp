/*
 * Checks the progress windows, the printing notice and the print dialog. Percent texts and window
 * placement are plain functions tested from tables; the windows themselves are created and driven
 * by direct calls, clicks and key presses. The print dialog runs modally, so each test queues its
 * click or key before calling run(), and then reads what a recording output engine was asked to
 * do.
 */
#include "platform/report/report_output.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "support/modal_answerer.h"
#include "ui/controls/buttons.h"
#include "ui/controls/plain_controls.h"
#include "ui/dialogs/notice_placement.h"
#include "ui/dialogs/print_dialog.h"
#include "ui/dialogs/print_notice.h"
#include "ui/dialogs/progressform.h"
#include "ui/dialogs/progressmeter.h"
#include "ui/window/baseform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace remit;
using remit::test::ModalAnswerer;

namespace {

// Records what the print dialog asked of the report engine.
class FakeOutput : public ReportOutput {
public:
    int countPages(ReportJob &) override { return 1; }
    void preview(ReportJob &job, const PreviewOptions &) override { calls << QStringLiteral("preview ") + job.layout; }
    // Puts the whole request into one line, for example "print rep03w 5..5 ask", so a test can
    // compare layout, page range and printer prompt at once.
    void print(ReportJob &job, const PrintRange &r) override
    {
        calls << QStringLiteral("print %1 %2..%3%4")
                     .arg(job.layout)
                     .arg(r.first)
                     .arg(r.last)
                     .arg(r.askPrinter ? " ask" : "");
    }
    void setCurrentPrinter(const QString &) override {}
    QStringList calls;
};

} // namespace

class TestProgressPrint : public QObject {
    Q_OBJECT

private slots:
    // The number is right-aligned to four characters plus the decimals, then comes a blank and the
    // sign: 1 of 4 gives "  25 %". A total of 0 avoids the division and gives the bare zero form
    // without padding or blank. Values above the total are not cut off.
    void percentText_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("a quarter") << 1.0 << 4.0 << 0 << "  25 %";
        QTest::newRow("half") << 2.0 << 4.0 << 0 << "  50 %";
        QTest::newRow("all") << 4.0 << 4.0 << 0 << " 100 %";
        QTest::newRow("beyond the total") << 5.0 << 4.0 << 0 << " 125 %";
        QTest::newRow("rounded half away") << 1.0 << 200.0 << 0 << "   1 %"; // 0.5 -> 1
        QTest::newRow("two decimals") << 1.0 << 3.0 << 2 << " 33.33 %";
        QTest::newRow("zero total") << 3.0 << 0.0 << 0 << "0%";
        QTest::newRow("zero total, decimals") << 3.0 << 0.0 << 2 << "0.00%";
    }
    void percentText()
    {
        QFETCH(double, current);
        QFETCH(double, total);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The namespace is needed: without it the name would find this test slot, which takes no
        // arguments.
        QCOMPARE(remit::percentText(current, total, decimals), text);
    }

    void zeroForms()
    {
        QCOMPARE(zeroPercentText(0), QStringLiteral("0%"));
        QCOMPARE(zeroPercentText(2), QStringLiteral("0.00%"));
        progressmeter meter;
        meter.Decimals = 1;
        meter.RefreshDisplay(1, 2);
        QCOMPARE(meter.lblPctComplete->text(), QStringLiteral(" 50.0 %"));
        // Reset uses the zero form with the meter's own Decimals, hence "0.0%" and not the padded
        // text of RefreshDisplay.
        meter.Reset();
        QCOMPARE(meter.lblPctComplete->text(), QStringLiteral("0.0%"));
        QCOMPARE(meter.OleProgress->value(), 0);
    }

    // Counted steps, captions, and a current beyond the total.
    void refreshDisplay()
    {
        progressform form;
        form.setWindowTitle(QStringLiteral("Заполняю таблицу EXCEL..."));
        form.pCount = 4;
        form.show();
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            // Without arguments each call counts one step against pCount, so four calls walk from
            // 25 to 100 percent.
            form.RefreshDisplay();
            seen << form.Progress->lblPctComplete->text();
        }
        QCOMPARE(seen, (QStringList{"  25 %", "  50 %", "  75 %", " 100 %"}));
        QCOMPARE(form.pStep, 4.0);
        // Explicit numbers are shown as given and leave the step counter at 4; the title stays
        // too, since no caption is passed.
        form.RefreshDisplay(1, 2);
        QCOMPARE(form.windowTitle(), QStringLiteral("Заполняю таблицу EXCEL..."));
        QCOMPARE(form.pStep, 4.0);
        // A third argument that is not text is ignored, so only the string in the next call
        // changes the title.
        form.RefreshDisplay(1, 2, Value(7));
        QCOMPARE(form.windowTitle(), QStringLiteral("Заполняю таблицу EXCEL..."));
        form.RefreshDisplay(1, 2, Value("Архивирование ...BASE/v21.dbf"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Архивирование ...BASE/v21.dbf"));
        // With 300 of 200 the bar's upper bound grows to 300 and the bar stands full, while the
        // text still reports 150 percent.
        form.RefreshDisplay(300, 200);
        QCOMPARE(form.Progress->OleProgress->upperBound(), 300.0);
        QCOMPARE(form.Progress->OleProgress->value(), form.Progress->OleProgress->maximum());
        QCOMPARE(form.Progress->lblPctComplete->text(), QStringLiteral(" 150 %"));
        // Byte counts beyond the bar's int range keep their proportion.
        form.RefreshDisplay(3e9, 6e9);
        // 3e9 does not fit an int, whose largest value is 2147483647, so the bar has to show a
        // scaled value: half of its maximum for 3e9 of 6e9.
        QCOMPARE(form.Progress->OleProgress->value(), form.Progress->OleProgress->maximum() / 2);
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!form.isModal());
    }

    // Esc and "Отмена" only raise the flag; the window stays until the caller lets it go.
    void cancelRaisesTheFlag()
    {
        // Closing the window is tried as well and must leave it visible. The button gets a second
        // form because the flag of the first is already raised by Esc.
        progressformcancel form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Buttoncancel1->text(), QStringLiteral("Отмена"));
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.lIsAborted);
        QVERIFY(form.isVisible());
        form.close();
        QVERIFY(form.isVisible());
        progressformcancel other;
        other.Buttoncancel1->click();
        QVERIFY(other.lIsAborted);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QSize>("self");
        QTest::addColumn<QSize>("main");
        QTest::addColumn<QPoint>("at");
        // Centring gives x = 100 + (400 - 200) / 2 = 200 and y = 50 + (300 - 100) / 2 = 150.
        QTest::newRow("centred on the parent")
            << QRect(100, 50, 400, 300) << QSize(200, 100) << QSize(1000, 700) << QPoint(200, 150);
        // Centring would give 800 and 600; the upper limits are 1000 - 200 - 10 = 790 and 700 -
        // 100 - 30 = 570.
        QTest::newRow("kept off the bottom and right")
            << QRect(700, 500, 400, 300) << QSize(200, 100) << QSize(1000, 700) << QPoint(790, 570);
        QTest::newRow("kept off the top and left")
            << QRect(-300, -200, 200, 100) << QSize(200, 100) << QSize(1000, 700) << QPoint(5, 10);
        // The upper limits turn negative here, 200 - 300 - 10 = -110 and 100 - 120 - 30 = -50, so
        // the lower limits 5 and 10 must be applied last.
        QTest::newRow("small main window: the lower limits win")
            << QRect(0, 0, 100, 80) << QSize(300, 120) << QSize(200, 100) << QPoint(5, 10);
    }
    void placement()
    {
        QFETCH(QRect, parent);
        QFETCH(QSize, self);
        QFETCH(QSize, main);
        QFETCH(QPoint, at);
        QCOMPARE(placementOverParent(parent, self, main), at);
    }

    // Over a list window the progress window makes it skip its refresh once; another parent keeps it.
    void listWindowSkipsOneRefresh()
    {
        // Creating the progress window is enough to clear IsNeedActivate on the list; it need not
        // be shown.
        baseform list{UiContext{}};
        list.resize(600, 400);
        list.show();
        progressform over(&list);
        QVERIFY(!list.IsNeedActivate);
        QCOMPARE(over.P_Form.data(), &list);

        QWidget plain;
        auto *child = new baseform(UiContext{}, nullptr);
        child->resize(10, 10);
        progressform overPlain(&plain);
        QCOMPARE(overPlain.P_Form.data(), &plain);
        QVERIFY(child->IsNeedActivate);
        delete child;
    }

    void noticeWindow()
    {
        QWidget caller;
        caller.resize(800, 600);
        caller.show();
        mycontrols::print notice(&caller);
        QVERIFY(!notice.isVisible());
        QVERIFY(notice.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(notice.windowTitle(), QString());
        QCOMPARE(notice.P_Form.data(), &caller);
        QVERIFY(notice.findChildren<QWidget *>().isEmpty());
        // The caller serves as both parent and main window, with its rectangle starting at 0,0.
        // The result is in the caller's coordinates, so it is mapped to the screen before it is
        // compared with the notice's position.
        const QPoint expected =
            caller.mapToGlobal(placementOverParent(QRect(QPoint(0, 0), caller.size()), notice.size(), caller.size()));
        QCOMPARE(notice.pos(), expected);
    }

    // Confirmed as it opens: pages 1 to 9999 on the current printer, without the printer dialog.
    void printDialogDefaults()
    {
        DataSession session;
        Vars vars;
        UiContext ctx;
        ctx.vars = &vars;
        ctx.mainSession = &session;
        FakeOutput output;
        report::print dialog(ctx, output);
        dialog.Init(nullptr, QStringLiteral("rep01w"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры печати"));
        QCOMPARE(dialog.cmdOK->text(), QStringLiteral("Печать"));
        QCOMPARE(dialog.TVivd->value(), 2);
        // run() blocks until the dialog ends, so the click is queued first and fires inside the
        // dialog's own event loop. Queued after run(), it would never come.
        QTimer::singleShot(0, &dialog, [&] { dialog.cmdOK->click(); });
        QVERIFY(dialog.run().logical());
        QCOMPARE(output.calls, QStringList{"print rep01w 1..9999"});
    }

    void printDialogRules()
    {
        DataSession session;
        UiContext ctx;
        ctx.mainSession = &session;
        FakeOutput output;
        report::print dialog(ctx, output);
        dialog.Init(nullptr, QStringLiteral("rep03w"));
        // First page 20 above last page 10: leaving the first raises the last.
        dialog.Str2->setValue(10);
        dialog.Str1->setValue(20);
        // Setting a value from code does not leave the field, so the check is called by hand. The
        // field just left wins: 20 raises the last page to 20, and later 5 lowers the first page
        // to 5.
        dialog.Str1Valid();
        QCOMPARE(dialog.Str2->value(), 20);
        dialog.Str2->setValue(5);
        dialog.Str2Valid();
        QCOMPARE(dialog.Str1->value(), 5);
        // "Экран" clears and disables the printer prompt; back on "Принтер" it stays cleared.
        dialog.TSetp->setChecked(true);
        dialog.TVivd->option(1)->click();
        QVERIFY(!dialog.TSetp->isChecked());
        QVERIFY(!dialog.TSetp->isEnabled() && !dialog.Str1->isEnabled() && !dialog.Cstr2->isEnabled());
        dialog.PpcClick();
        QCOMPARE(dialog.TVivd->value(), 2);
        QVERIFY(dialog.TSetp->isEnabled() && dialog.Str1->isEnabled());
        QVERIFY(!dialog.TSetp->isChecked());
        // The prompt is ticked again after the switch back, which is why the recorded call ends in
        // "ask"; the range 5..5 comes from the page checks above.
        dialog.TSetp->setChecked(true);
        QTimer::singleShot(0, &dialog, [&] { dialog.cmdOK->click(); });
        QVERIFY(dialog.run().logical());
        QCOMPARE(output.calls, QStringList{"print rep03w 5..5 ask"});
    }

    // Three dialogs in turn write to one output, each in its own block so that it is gone before
    // the next opens. Only the first leaves a call: Esc makes run() false, and an empty layout
    // name is confirmed with true but prints nothing.
    void printDialogScreenCancelAndEmpty()
    {
        DataSession session;
        UiContext ctx;
        ctx.mainSession = &session;
        FakeOutput output;
        {
            report::print dialog(ctx, output);
            // The third argument makes the dialog start on option 1, so confirming it calls
            // preview and not print.
            dialog.Init(nullptr, QStringLiteral("rep02w"), true); // development build: "Экран"
            QCOMPARE(dialog.TVivd->value(), 1);
            QTimer::singleShot(0, &dialog, [&] { dialog.cmdOK->click(); });
            QVERIFY(dialog.run().logical());
        }
        {
            report::print dialog(ctx, output);
            dialog.Init(nullptr, QStringLiteral("rep02w"));
            QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
            QVERIFY(!dialog.run().logical());
        }
        {
            report::print dialog(ctx, output);
            dialog.Init(nullptr, QString());
            QTimer::singleShot(0, &dialog, [&] { dialog.cmdOK->click(); });
            QVERIFY(dialog.run().logical());
        }
        QCOMPARE(output.calls, QStringList{"preview rep02w"});
    }
};

QTEST_MAIN(TestProgressPrint)
#include "tst_progress_print.moc"
