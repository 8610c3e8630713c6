/*
 * Runs prn_sps against the real report engine and checks what it asks of its output, and in which
 * order. Each data row writes a CONFIG.INI or leaves it out, fills the list cursor and lets
 * RecordingOutput pass the job on to the engine while it notes the calls. The test then compares
 * the recorded calls, options and page total with the rendered document. The output keeps a
 * reference to the engine, so the engine is built first and must outlive it.
 */
#include "core/logs/prn_sps.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_fixture.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// Counts and renders with the real engine and records what the preview was asked to do.
class RecordingOutput : public ReportOutput {
public:
    explicit RecordingOutput(const ReportEngine &engine) : m_engine(engine) {}

    int countPages(ReportJob &job) override
    {
        calls << QStringLiteral("count ") + job.layout;
        return m_engine.countPages(job);
    }
    void preview(ReportJob &job, const PreviewOptions &options) override
    {
        calls << QStringLiteral("preview ") + job.layout;
        previewOptions = options;
        // Taken before rendering starts, so a last_page that prn_sps set only after the preview
        // opened would show up here as a wrong number.
        lastPageAtPreview = job.context.vars->value(QStringLiteral("last_page")).number();
        document = m_engine.render(job);
    }
    void print(ReportJob &, const PrintRange &) override { calls << QStringLiteral("print"); }
    void setCurrentPrinter(const QString &) override {}

    QStringList calls;
    PreviewOptions previewOptions;
    double lastPageAtPreview = 0;
    ReportDocument document;

private:
    const ReportEngine &m_engine;
};

} // namespace

class TestPrnSps : public QObject {
    Q_OBJECT

private slots:
    // The pages are counted first and the total is in the caller's last_page before the preview
    // opens, so the last page of the preview says "n of n"; PrinterOutput decides the dialog.
    void countsThenPreviews_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("askPrinter");
        QTest::newRow("PrinterOutput 1") << "[Options]\r\nPrinterOutput=1\r\n" << true;
        QTest::newRow("PrinterOutput 0") << "[Options]\r\nPrinterOutput=0\r\n" << false;
        QTest::newRow("key missing") << "[Options]\r\nPrinterName=\r\n" << false;
        // An empty text means that no file is written at all, which differs from the row above,
        // where the file exists but lacks the key.
        QTest::newRow("no CONFIG.INI") << "" << false;
    }
    void countsThenPreviews()
    {
        QFETCH(QString, config);
        QFETCH(bool, askPrinter);
        QTemporaryDir dir;
        if (!config.isEmpty()) {
            QFile ini(dir.filePath(QStringLiteral("CONFIG.INI")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(config.toLatin1());
        }
        DataSession session;
        Vars vars;
        PrivateFrame caller(vars); // prn_spis declares the printout's values
        test::setListPrintoutVars(caller);
        // The amount has to fill at least two pages, which is checked below. On a single page the
        // total could not be told from a plain 1.
        test::fillListP(session, 60);

        ReportEngine engine(test::installDir());
        RecordingOutput output(engine);
        prn_sps(output, EvalContext(&session, &vars), dir.path());

        QCOMPARE(output.calls, (QStringList{"count rep04w", "preview rep04w"}));
        QVERIFY(output.previewOptions.allowPrint);
        QCOMPARE(output.previewOptions.askPrinter, askPrinter);
        const int pages = output.document.pageCount();
        QVERIFY(pages >= 2);
        QCOMPARE(output.lastPageAtPreview, double(pages));
        QCOMPARE(vars.value(QStringLiteral("last_page")).number(), double(pages)); // the caller's variable
        bool saysNofN = false;
        // arg() replaces both %1 markers with the same number, so a three-page document must have
        // "Лист 3 из 3" among the texts of its last page.
        for (const DrawOp &op : output.document.pages.last().ops)
            saysNofN = saysNofN || op.text == QStringLiteral("Лист %1 из %1").arg(pages);
        QVERIFY(saysNofN);
    }
};

QTEST_MAIN(TestPrnSps)
#include "tst_prn_sps.moc"
