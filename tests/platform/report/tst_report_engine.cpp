/*
 * Runs report layouts from start to finish and checks the pages that come out. A layout comes from
 * a shipped file through ReportEngine or from JSON text through runJson; it is run against a
 * session's cursors and variables and gives a ReportDocument, whose drawn texts are compared
 * directly or read back from a PDF. For the list printout the pages are counted first and the
 * number is handed back before the run that counts. Tests that write PDFs share one temporary
 * folder, while each builds its own session and variables.
 */
#include "platform/report/band_engine.h"
#include "platform/report/page_painter.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_fixture.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// With REMIT_REPORT_OUT set, the PDFs the tests make are kept there to be looked at.
void keep(const QString &pdf)
{
    const QString out = qEnvironmentVariable("REMIT_REPORT_OUT");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        // QFile::copy does not overwrite, so the PDF of an earlier run must go first, or the old
        // one would stay.
        QFile::remove(out + u'/' + QFileInfo(pdf).fileName());
        QFile::copy(pdf, out + u'/' + QFileInfo(pdf).fileName());
    }
}

ReportDocument runJson(const QByteArray &json, EvalContext &ctx)
{
    // Reading and running are one step here, so errors from either reach the caller as the same
    // kind of exception.
    return runLayout(ReportLayout::fromJson(json, QStringLiteral("test")), ctx, installDir());
}

// Every text line of a document, page by page, in the order drawn.
QStringList textsOf(const ReportDocument &doc, int page)
{
    // The page is counted from 0 and must exist; nothing here checks it.
    QStringList out;
    for (const DrawOp &op : doc.pages[page].ops) {
        if (op.kind == DrawOp::Kind::Text)
            out << op.text;
    }
    return out;
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // The list printout of 120 transfers: the pages are counted before anything is shown, the
    // last page says "n of n", and poppler reads back every number and the totals.
    void listPrintoutOf120Transfers()
    {
        DataSession session;
        Vars vars;
        PrivateFrame frame(vars);
        setListPrintoutVars(frame);
        WorkArea &listP = fillListP(session, 120);
        session.createCursor(QStringLiteral("other"), Schema{Field::integer(QStringLiteral("n"))});
        // Row 57 and the selected cursor "other" are a known place to return to, checked after the
        // run.
        listP.go(57);

        ReportEngine engine(installDir());
        // The shipped file is rep04w.json, so this name is found only if its letter case is
        // ignored.
        ReportJob job{QStringLiteral("REP04W"), EvalContext(&session, &vars)};
        // This first run still sees last_page as -1; only the number of pages is taken from it.
        const int pages = engine.countPages(job);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The job points at these variables, so the next run sees the new value without a new job.
        vars.assign(QStringLiteral("last_page"), Value(pages));

        const QString pdf = m_dir.filePath(QStringLiteral("rep04w.pdf"));
        engine.writePdf(job, pdf);
        keep(pdf);
        QCOMPARE(pdfPages(pdf), pages);
        const QString text = pdfText(pdf);
        for (int i = 1; i <= 120; ++i)
            QVERIFY2(text.contains(QString::number(100000 + i)), qPrintable(QString::number(100000 + i)));
        QVERIFY(text.contains(QStringLiteral("СПИСОК ПЕРЕВОДОВ")));
        QVERIFY(text.contains(QStringLiteral("Речицкий станкозавод")));
        QVERIFY(text.contains(QStringLiteral("Платежное поручение № 16 от 02.07.2015")));
        QVERIFY(text.contains(QStringLiteral("ИТОГО по списку: 120 переводов")));
        // 120 times 1000 is 120 000, and 1 + 2 + ... + 120 is 7260.
        QVERIFY(text.contains(QStringLiteral("127 260.00"))); // amounts 1001 ... 1120
        QVERIFY(text.contains(QStringLiteral("180.00")));     // 120 fees of 1.50
        QVERIFY(text.contains(QStringLiteral("36.00")));      // 120 VAT of 0.30
        // 127 260 + 180 + 36, amounts, fees and VAT together.
        QVERIFY(text.contains(QStringLiteral("127 476.00"))); // everything to pay
        const QString last = pdfText(pdf, pages, pages);
        // One arg call fills both places marked %1, so this asks for the same number twice, as in
        // "Лист 5 из 5".
        QVERIFY2(last.contains(QStringLiteral("Лист %1 из %1").arg(pages)), qPrintable(last));
        QVERIFY(pdfText(pdf, 1, 1).contains(QStringLiteral("Лист 1 из %1").arg(pages)));
        // Wrapped texts come back whole: a long address of the last transfer, in words.
        QVERIFY(text.contains(QStringLiteral("Независимости")));
        QVERIFY(text.contains(QStringLiteral("Ёлка-120")));

        // The run left the caller where it was.
        QCOMPARE(listP.recno(), qint64(57));
        QCOMPARE(session.selected()->alias(), QStringLiteral("other"));
        QCOMPARE(vars.value(QStringLiteral("last_page")).number(), double(pages));
        // Were it left behind, a later run could find an old sum under this name.
        QVERIFY(!vars.exists(QStringLiteral("nSum"))); // the report's own variables end with it
    }

    // Groups on adjacent keys: a header where the key changes, a footer after the group's last row
    // showing that row and the group's sums, which start again in the next group.
    void groupsOnAdjacentKeys()
    {
        DataSession session;
        WorkArea &area = session.createCursor(
            QStringLiteral("Rep01"),
            Schema{Field::character(QStringLiteral("acc"), 5), Field::numeric(QStringLiteral("amt"), 10, 2)});
        // The last A is parted from the first two by B, so it must open a group of its own and not
        // join theirs.
        const QList<QPair<QString, double>> rows{{"A", 1}, {"A", 2}, {"B", 10}, {"A", 100}};
        for (const auto &r : rows)
            area.append({Value(r.first), Value(r.second, 2)});
        // Groups are numbered from 1 in "reset": gsum starts again with each group, while tsum
        // names no reset and runs to the end.
        const QByteArray json = R"json({
          "cursor": "Rep01",
          "variables": [{"name": "gsum", "value": "amt", "calculate": "sum", "reset": "group1"},
                        {"name": "tsum", "value": "amt", "calculate": "sum"}],
          "groups": [{"expression": "acc",
                      "header": {"height": 5, "elements": [{"type": "text", "width": 50, "height": 5, "expression": "'H ' + acc"}]},
                      "footer": {"height": 5, "elements": [{"type": "text", "width": 50, "height": 5, "expression": "'F ' + ALLTRIM(acc) + ' ' + TRANSFORM(gsum, '999.99')"}]}}],
          "bands": [{"type": "detail", "height": 5, "elements": [{"type": "field", "width": 50, "height": 5, "expression": "amt", "picture": "999.99"}]},
                    {"type": "summary", "height": 5, "elements": [{"type": "field", "width": 50, "height": 5, "expression": "tsum", "picture": "999.99"}]}]
        })json";
        EvalContext ctx(&session);
        const ReportDocument doc = runJson(json, ctx);
        QCOMPARE(doc.pageCount(), 1);
        // Group sums are 1 + 2 = 3, then 10, then 100, and the summary has 113. The picture 999.99
        // is six characters wide, so 3 is drawn with two blanks before it. The column acc is five
        // wide, yet "H A" is expected: trailing blanks do not reach the drawn text.
        QCOMPARE(textsOf(doc, 0),
                 (QStringList{"H A", "  1.00", "  2.00", "F A   3.00", "H B", " 10.00", "F B  10.00", "H A", "100.00",
                              "F A 100.00", "113.00"}));
    }

    // A group that runs over a page break gets its header again under the page header when it asks
    // for it; page variables start again on each page, and the footer knows the total.
    void repeatedHeaderAndPageTotals()
    {
        DataSession session;
        WorkArea &area = session.createCursor(
            QStringLiteral("r"), Schema{Field::character(QStringLiteral("g"), 1), Field::integer(QStringLiteral("n"))});
        // Rows 1 to 25 belong to A and 26 to 30 to B, so A runs over the first page break and B
        // starts near the second.
        for (int i = 1; i <= 30; ++i)
            area.append({Value(i <= 25 ? "A" : "B"), Value(i)});
        // The page is 100 mm high less two margins of 10, and the page footer takes 5 more. Each
        // band is 5 mm high, so rows can be counted by hand.
        const QByteArray json = R"json({
          "page": {"size": [100, 100], "margins": [10, 10, 10, 10]},
          "variables": [{"name": "onPage", "calculate": "count", "reset": "page"}],
          "groups": [{"expression": "g", "repeatHeader": true,
                      "header": {"height": 5, "elements": [{"type": "text", "width": 50, "height": 5, "expression": "'group ' + g"}]}}],
          "bands": [{"type": "pageHeader", "height": 5, "elements": [{"type": "text", "width": 50, "height": 5, "text": "head"}]},
                    {"type": "detail", "height": 5, "elements": [{"type": "field", "width": 50, "height": 5, "expression": "n", "picture": "99"}]},
                    {"type": "pageFooter", "height": 5, "elements": [{"type": "text", "width": 80, "height": 5,
                      "expression": "TRANSFORM(onPage, '99') + ' rows, page ' + LTRIM(STR(_pageno)) + '/' + LTRIM(STR(_pagetotal))"}]}]
        })json";
        EvalContext ctx(&session);
        const ReportLayout layout = ReportLayout::fromJson(json, QStringLiteral("test"));
        // This run has no total to show and serves only to count; the second gets the number and
        // prints it as _pagetotal.
        const int total = runLayout(layout, ctx, installDir()).pageCount();
        QVERIFY(!ctx.vars); // the first run's own variables are gone: the second must not find them
        const ReportDocument doc = runLayout(layout, ctx, installDir(), total);
        QCOMPARE(doc.pageCount(), total);
        QVERIFY(total >= 3);
        // 75 mm of body: head and the group header, then 13 rows of 5 mm on page 1; page 2 repeats both.
        const QStringList second = textsOf(doc, 1);
        QCOMPARE(second.mid(0, 3), (QStringList{"head", "group A", "14"}));
        // Page 2 holds rows 14 to 25, which is 12. They and the two headers fill 70 of the 75 mm;
        // the 5 left would take B's header but not its first row.
        QCOMPARE(second.last(), QStringLiteral("12 rows, page 2/%1").arg(total));
        // Group B's header did not fit with its first row, so page 3 opens with it, not with A's.
        QCOMPARE(textsOf(doc, 2).mid(0, 3), (QStringList{"head", "group B", "26"}));
        int rows = 0;
        for (int p = 0; p < doc.pageCount(); ++p) {
            // The picture 99 draws row 1 as a blank and a 1, so each row number is two characters
            // long; the headers and the page footer are longer and are not counted.
            for (const QString &t : textsOf(doc, p))
                rows += t.size() == 2 && t.trimmed().toInt() > 0 ? 1 : 0;
        }
        QCOMPARE(rows, 30);
    }

    // A band taller than a page breaks between its lines: a receipt of 150 lines prints every line,
    // blanks kept, in order, on as many pages as it needs.
    void longReceiptBreaksBetweenLines()
    {
        DataSession session;
        Vars vars;
        PrivateFrame frame(vars);
        frame.set(QStringLiteral("mnameoffice"), Value("ОПС Минск-30"));
        WorkArea &toPr = session.createCursor(QStringLiteral("ToPr"), Schema{Field::memo(QStringLiteral("v26__05"))});
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral(" Строка %1 чека%2%3").arg(i, 3).arg(QString(10, u' ')).arg(i * 1.5, 12, 'f', 2);
        lines << QStringLiteral("                    СПАСИБО");
        // All 151 lines are one memo in one record, so a single detail band has to be split over
        // the pages.
        toPr.append({Value::memo(lines.join(QStringLiteral("\r\n")))});

        ReportEngine engine(installDir());
        ReportJob job{QStringLiteral("rep06w"), EvalContext(&session, &vars)};
        const ReportDocument doc = engine.render(job);
        QVERIFY(doc.pageCount() >= 2);
        QStringList printed;
        for (int p = 0; p < doc.pageCount(); ++p) {
            int onPage = 0;
            for (const QString &t : textsOf(doc, p)) {
                // Leaves out the page's own heading and footer texts; the receipt's lines all
                // begin with a blank and are never mistaken for them.
                if (!t.startsWith(u"ОПС") && !t.startsWith(u"Лист"))
                    printed << t, ++onPage;
            }
            // Every page but the last must be well filled, so a break that comes too early is
            // caught.
            QVERIFY2(onPage > 40 || p == doc.pageCount() - 1,
                     qPrintable(QStringLiteral("page %1: %2 lines").arg(p + 1).arg(onPage)));
        }
        // Compares the whole lists, so a line lost, doubled, moved or stripped of its leading
        // blanks at a page break fails.
        QCOMPARE(printed, lines);
        QCOMPARE(doc.pageCount(), 3); // 151 lines of 10-point type: no page left empty

        const QString pdf = m_dir.filePath(QStringLiteral("rep06w.pdf"));
        engine.writePdf(job, pdf);
        keep(pdf);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Строка 150 чека")));
        QVERIFY(text.contains(QStringLiteral("СПАСИБО")));
        // last_page is not set in this test, so the total on the last page has to come from the
        // report run itself.
        QVERIFY(pdfText(pdf, doc.pageCount(), doc.pageCount())
                    .contains(QStringLiteral("Лист %1 из %1").arg(doc.pageCount())));
    }

    // Printing sends exactly the pages asked for; a range beyond the last page prints nothing.
    void printRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("sent");
        // Both ends are counted from 1 and are included. A last page beyond the end is cut to the
        // document's four pages, while a first page beyond it sends none.
        QTest::newRow("all") << 1 << 9999 << 4;
        QTest::newRow("middle") << 2 << 3 << 2;
        QTest::newRow("beyond the end") << 7 << 9999 << 0;
        QTest::newRow("first after last") << 3 << 2 << 0;
    }
    void printRange()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, sent);
        // Built by hand, without a layout, so only the printing is tested: four pages with one
        // text each.
        ReportDocument doc;
        for (int i = 1; i <= 4; ++i) {
            // The kind is left at its default, and the read-back at the end relies on that being
            // text.
            DrawOp op;
            op.rect = QRectF(20, 20, 100, 5);
            op.text = QStringLiteral("страница %1").arg(i);
            doc.pages.append(ReportPage{{op}});
        }
        // Each row writes to a file named after its range, so the check that no file exists cannot
        // meet another row's output.
        const QString path = m_dir.filePath(QStringLiteral("range-%1-%2.pdf").arg(first).arg(last));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QCOMPARE(printReport(doc, printer, first, last), sent);
        // With nothing to send the printer must not even be started, since starting it would
        // create the PDF file.
        if (sent == 0) {
            QVERIFY(!QFile::exists(path));
            return;
        }
        QCOMPARE(pdfPages(path), sent);
        // The first page sent is the first one asked for: with the range 2 to 3, page 1 of the PDF
        // reads "страница 2".
        QVERIFY(pdfText(path, 1, 1).contains(QStringLiteral("страница %1").arg(first)));
    }

    // What goes wrong is said plainly, with the platform's numbers where it has them.
    void errors_data()
    {
        // Each row gives a layout, the error number it must raise and a piece of the message,
        // compared with its letter case.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("says");
        QTest::newRow("not json") << QByteArray("{\"bands\": [") << kInvalidLayoutError << "offset";
        QTest::newRow("unknown key") << QByteArray(R"({"bands": [], "colour": 1})") << kInvalidLayoutError
                                     << "\"colour\"";
        QTest::newRow("unknown band") << QByteArray(R"({"bands": [{"type": "footer"}]})") << kInvalidLayoutError
                                      << "\"footer\"";
        QTest::newRow("band twice") << QByteArray(R"({"bands": [{"type": "detail"}, {"type": "detail"}]})")
                                    << kInvalidLayoutError << "twice";
        QTest::newRow("field without expression")
            << QByteArray(R"({"bands": [{"type": "detail", "elements": [{"type": "field", "width": 5}]}]})")
            << kInvalidLayoutError << "expression";
        // A5 is 148 mm wide and the side margins take 160, so no width is left for a band.
        QTest::newRow("margins fill the page")
            << QByteArray(R"({"page": {"size": "A5", "margins": [80, 10, 80, 10]}, "bands": []})")
            << kInvalidLayoutError << "no room";
        QTest::newRow("page of astronomic size")
            << QByteArray(R"({"page": {"size": [1e300, 1e300]}, "bands": []})") << kInvalidLayoutError << "page size";
        QTest::newRow("negative margin") << QByteArray(R"({"page": {"margins": [-5, 10, 10, 10]}, "bands": []})")
                                         << kInvalidLayoutError << "margins";
        QTest::newRow("font beyond any sheet")
            << QByteArray(R"({"font": {"size": 1e9}, "bands": []})") << kInvalidLayoutError << "font size";
        // The layout has no groups at all, and the message names the number that was asked for.
        QTest::newRow("reset on a missing group") << QByteArray(
            R"({"variables": [{"name": "s", "value": "1", "calculate": "sum", "reset": "group2"}], "bands": []})")
                                                  << kInvalidLayoutError << "group 2";
        // A band this tall never finished breaking into pages.
        QTest::newRow("band height out of reach") << QByteArray(R"({"bands": [{"type": "detail", "height": 1e308}]})")
                                                  << kInvalidLayoutError << "\"height\" of detail";
        // The message says which key, which band and which element, with elements counted from 1.
        QTest::newRow("element far below")
            << QByteArray(R"({"bands": [{"type": "detail", "elements": [{"type": "line", "y": 1e300}]}]})")
            << kInvalidLayoutError << "\"y\" of detail, element 1";
        // No page size is given, so the default page applies, and a header 400 high leaves nothing
        // for the body.
        QTest::newRow("page header fills the page")
            << QByteArray(R"({"bands": [{"type": "pageHeader", "height": 400}]})") << kInvalidLayoutError << "no room";
        // The message has the alias in capitals, whatever the layout wrote. The enumerators are
        // cast because a data row checks each value against its column's type, here int.
        QTest::newRow("cursor not open") << QByteArray(R"({"cursor": "ListP", "bands": []})")
                                         << int(XbaseError::AliasNotFound) << "LISTP";
        // The condition is a number and not a logical value. That shows only when it is evaluated,
        // so the error carries the platform's own number and not the layout's.
        QTest::newRow("condition not logical")
            << QByteArray(R"({"bands": [{"type": "summary", "printWhen": "1", "height": 5}]})")
            << int(XbaseError::DataTypeMismatch) << "mismatch";
        // The raw string keeps both backslashes and JSON reads them as one, so the file asked for
        // is BITMAPS\nope.png.
        QTest::newRow("picture missing") << QByteArray(
            R"({"bands": [{"type": "summary", "height": 5, "elements": [{"type": "picture", "file": "BITMAPS\\nope.png", "width": 5, "height": 5}]}]})")
                                         << int(XbaseError::FileNotFound) << "nope.png";
    }
    void errors()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, number);
        QFETCH(QString, says);
        // No cursor is open, which is what the "cursor not open" row needs; the other rows name
        // none.
        DataSession session;
        EvalContext ctx(&session);
        try {
            runJson(json, ctx);
            // Reached only when the layout is accepted, so a check that was dropped fails here
            // instead of passing in silence.
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), number);
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }

    void missingLayoutFile()
    {
        ReportEngine engine(installDir());
        DataSession session;
        ReportJob job{QStringLiteral("rep99w"), EvalContext(&session)};
        try {
            // The engine and the job can be made with an unknown name; the layout is looked for
            // when the pages are counted.
            engine.countPages(job);
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), int(XbaseError::FileNotFound));
            QVERIFY(e.message().contains(QStringLiteral("rep99w")));
        }
    }

    // The shipped layouts read without error (a typo in one would otherwise show only when printing).
    void shippedLayoutsAreValid()
    {
        ReportEngine engine(installDir());
        const QDir reports(installDir() + QStringLiteral("/REPORTS"));
        const QStringList files = reports.entryList({QStringLiteral("*.json")});
        // A wrong folder would give an empty list and leave the loop nothing to check; asking for
        // two known layouts rules that out.
        QVERIFY(files.contains(QStringLiteral("rep04w.json")) && files.contains(QStringLiteral("rep06w.json")));
        // The engine takes a name without its ending, so rep04w.json is asked for as rep04w. The
        // first bad layout throws, and the ones after it are not read.
        for (const QString &f : files)
            engine.layout(QFileInfo(f).completeBaseName());
    }

private:
    // Deleted with the test object, together with the PDFs in it; keep copies out those that are
    // wanted later.
    QTemporaryDir m_dir;
};

// Fonts and QPrinter need an application object with a GUI, so the guiless main would not do.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
