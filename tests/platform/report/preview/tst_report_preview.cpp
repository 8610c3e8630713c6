/*
 * Opens the preview window on a rendered list of 120 transfers and checks its pages, toolbar, keys
 * and printing. Each test renders rep04w through a ReportEngine, from the variables and cursor
 * that init builds anew, and hands the document to a ReportPreviewWindow. The two PreviewOptions
 * flags decide whether printing is offered and whether the printer dialog comes first. A dialog
 * that opens blocks its caller, so a ModalAnswerer is set up beforehand to reply to it.
 */
#include "platform/report/preview/extension_handler.h"
#include "platform/report/preview/report_preview.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_fixture.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "support/modal_answerer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTest>
#include <QToolBar>

using namespace remit;
using namespace remit::test;

class TestReportPreview : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The frame is built on the variables, so they must exist first.
        m_vars = std::make_unique<Vars>();
        m_session = std::make_unique<DataSession>();
        m_frame = std::make_unique<PrivateFrame>(*m_vars);
        setListPrintoutVars(*m_frame);
        fillListP(*m_session, 120);
    }
    void cleanup()
    {
        // The reverse of init: the frame goes while the variables it was built on are still there.
        m_frame.reset();
        m_session.reset();
        m_vars.reset();
    }

    // The preview shows every page, its toolbar has icons without texts and, once shown, the
    // preview's caption (the extension handler's work); keys keep their meaning.
    void previewShowsThePages()
    {
        ReportEngine engine(installDir());
        ReportJob job{QStringLiteral("rep04w"), EvalContext(m_session.get(), m_vars.get())};
        ReportDocument doc = engine.render(job);
        // Taken now, because the document is moved into the window below.
        const int pages = doc.pageCount();
        ReportPreviewWindow window(engine, std::move(doc), PreviewOptions{true, false});
        window.show();
        // The toolbar gets its caption only once the window is shown, so the checks wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.view()->pageCount(), pages);
        QCOMPARE(window.toolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(window.toolBar()->windowTitle(), window.windowTitle());
        QVERIFY(window.printAction());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        // False leaves Page Down to the preview itself.
        QVERIFY(!window.extensionHandler()->HandledKeyPress(&key));
        QVERIFY(window.extensionHandler()->RELEASE());

        // The first window's document is used again, without another render; with the first option
        // off there is no print action at all.
        ReportPreviewWindow readOnly(engine, window.document(), PreviewOptions{false, false});
        QVERIFY(!readOnly.printAction());
    }

    // With the printer dialog asked for, printing waits for it; cancelled, nothing is printed.
    void printDialogFirstWhenAsked()
    {
        ReportEngine engine(installDir());
        ReportJob job{QStringLiteral("rep04w"), EvalContext(m_session.get(), m_vars.get())};
        ReportPreviewWindow window(engine, engine.render(job), PreviewOptions{true, true});
        window.show();
        bool asked = false;
        // Set up before printFromPreview, which does not return while the dialog is open.
        auto *answerer = ModalAnswerer::answer<QPrintDialog>([&](QPrintDialog *d) {
            asked = true;
            // The dialog's range ends at the last page of this document.
            QCOMPARE(d->maxPage(), window.document().pageCount());
            d->reject();
        });
        QVERIFY(!window.printFromPreview());
        QVERIFY(asked);
        QCOMPARE(window.pagesPrinted(), 0);
        delete answerer;
    }

    // Without it the pages go straight to the current printer; where no printer can start, that is
    // said, never taken for a print.
    void printsWithoutDialogOtherwise()
    {
        ReportEngine engine(installDir());
        engine.setCurrentPrinter(QStringLiteral("no-such-printer-here"));
        ReportJob job{QStringLiteral("rep04w"), EvalContext(m_session.get(), m_vars.get())};
        ReportPreviewWindow window(engine, engine.render(job), PreviewOptions{true, false});
        bool asked = false;
        // Should a dialog open after all, it is rejected, so the test fails on the asked check
        // below instead of hanging.
        auto *answerer = ModalAnswerer::answer<QPrintDialog>(
            [&](QPrintDialog *d) {
                asked = true;
                d->reject();
            },
            1500);
        // Both outcomes pass: every page is printed, or the printer cannot start and an XbaseError
        // says so. A false return or a smaller count of pages fails.
        try {
            QVERIFY(window.printFromPreview());
            QCOMPARE(window.pagesPrinted(), window.document().pageCount());
        } catch (const XbaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Printer is not ready."));
        }
        // Stands after the try block so that it is checked on both paths.
        QVERIFY(!asked);
        delete answerer;
    }

private:
    std::unique_ptr<Vars> m_vars;
    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<PrivateFrame> m_frame;
};

// The windows are widgets and need an application object with a GUI, which the guiless main would
// not give.
QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
