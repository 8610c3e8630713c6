/*
 * Drives a running office through Application, Workbook, Worksheet and CellRange and checks what
 * comes back. Some cases read the result through the same classes. Three save a workbook and have
 * a Python script read the file, so a mistake made alike in writing and reading still shows. Each
 * script prints one JSON object, which runPython hands back for comparison. In those three the
 * Application sits in an inner block, so its workbooks are closed before the file is read.
 */
#include "platform/sheet/application.h"
#include "platform/sheet/sheet_error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/worksheet.h"

#include "python_reader.h"

#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace remit::sheet;
using remit::test::runPython;

// Each case makes its own Application and workbooks, so none relies on what another left behind.
class TestSheetModel : public QObject {
    Q_OBJECT
private slots:
    void valuesGoInAsOneBlock();
    void formulas_data();
    void formulas();
    void rowsInsertDeleteAndBandCopies();
    void copyFormatsKeepsContents();
    void templateBuildReadsBack();
    void pageSetupFilterSortAndCharts();
    void formatsSeriesAndLayoutReadBack();
    void failuresAreSheetErrors();
    void applicationClosesItsWorkbooks();

private:
    // Shared by the cases and removed with the test object. File names must differ between cases,
    // and missing.xls and none.png must never be created here, because failuresAreSheetErrors
    // needs them absent.
    QTemporaryDir m_dir;
};

// Writes numbers, text, dates and an empty cell in a single setValues call, then checks that each
// kind keeps its type on the way back.
void TestSheetModel::valuesGoInAsOneBlock()
{
    Application app;
    Workbook book = app.addWorkbook();
    Worksheet sheet = book.sheet(1);
    const QDate day(2026, 3, 4);
    sheet.range(QStringLiteral("A1:D2"))
        .setValues({
            {1.5, QStringLiteral("Текст"), QStringLiteral("=A1+1"), day},
            {QVariant(), 0, QStringLiteral("007"), QDateTime(day, QTime(12, 0))},
        });
    const Block back = sheet.range(QStringLiteral("A1:D2")).values();
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0][0].toDouble(), 1.5);
    QCOMPARE(back[0][1].toString(), QStringLiteral("Текст"));
    // Text is never taken for a formula or a number.
    QCOMPARE(back[0][2].toString(), QStringLiteral("=A1+1"));
    // The text begins with "=", yet formula() is empty: that is how a text cell is told from a
    // formula cell.
    QCOMPARE(sheet.cell(1, 3).formula(), QString());
    QCOMPARE(back[1][2].toString(), QStringLiteral("007"));
    // Dates come back as days since 30 December 1899: 4 March 2026 is 46085, and noon adds 0.5.
    QCOMPARE(back[0][3].toDouble(), double(QDate(1899, 12, 30).daysTo(day)));
    QCOMPARE(back[1][3].toDouble(), double(QDate(1899, 12, 30).daysTo(day)) + 0.5);
    // A null QVariant leaves the cell empty and reads back as null, which differs from the written
    // 0 beside it.
    QVERIFY(back[1][0].isNull());
    QCOMPARE(back[1][1].toDouble(), 0.0);
    // The empty A2 does not shrink the used area, which is still two rows by four columns.
    QCOMPARE(sheet.usedRect(), (CellRect{1, 1, 2, 4}));
}

// The inputs in A1:A4 are always 1, 2, 3, 4. The expected list holds one value for each cell of
// the target, from the top down.
void TestSheetModel::formulas_data()
{
    QTest::addColumn<bool>("r1c1");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("A1 relative down a column") << false << "B1:B4"
                                               << "=A1*2" << QVariantList{2.0, 4.0, 6.0, 8.0};
    // $A$1 stays put while A1 moves with the row, so B3 gives 3 + 1 = 4.
    QTest::newRow("A1 mixed absolute") << false << "B1:B4"
                                       << "=A1+$A$1" << QVariantList{2.0, 3.0, 4.0, 5.0};
    // Given without a leading "=", which formulas() expects to find in the stored formula all the
    // same.
    QTest::newRow("A1 English names, commas")
        << false << "B1:B4"
        << "IF(A1>2,\"big\",\"small\")" << QVariantList{"small", "small", "big", "big"};
    QTest::newRow("A1 SUBTOTAL") << false << "B4"
                                 << "=SUBTOTAL(9,A1:A4)" << QVariantList{10.0};
    // RC[-1] is the cell to the left in the same row, so B4 gives 4 * 10 = 40.
    QTest::newRow("R1C1 relative") << true << "B1:B4"
                                   << "=RC[-1]*10" << QVariantList{10.0, 20.0, 30.0, 40.0};
    // R1C1 is fixed and RC1 is column 1 of the formula's own row: B3 sums A1:A3, 1 + 2 + 3 = 6.
    QTest::newRow("R1C1 running sum") << true << "B1:B4"
                                      << "=SUM(R1C1:RC1)" << QVariantList{1.0, 3.0, 6.0, 10.0};
    // Seen from A5, R[-4]C:R[-1]C is A1:A4.
    QTest::newRow("R1C1 SUBTOTAL above") << true << "A5"
                                         << "=SUBTOTAL(9,R[-4]C:R[-1]C)" << QVariantList{10.0};
}

// Gives one formula string to the whole target range; relative references must then adjust cell by
// cell, as if filled down from its first cell.
void TestSheetModel::formulas()
{
    QFETCH(bool, r1c1);
    QFETCH(QString, target);
    QFETCH(QString, formula);
    QFETCH(QVariantList, expected);
    Application app;
    Worksheet sheet = app.addWorkbook().sheet(1);
    sheet.range(QStringLiteral("A1:A4")).setValues({{1}, {2}, {3}, {4}});
    CellRange range = sheet.range(target);
    if (r1c1)
        range.setFormulaR1C1(formula);
    else
        range.setFormula(formula);
    const Block values = range.values();
    // A mismatch in size ends the case here, before the loop indexes past the end of the block.
    QCOMPARE(values.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(values[i][0], expected[i]);
    QVERIFY(range.formula().startsWith(QLatin1Char('=')));
}

// Copies a two-row band with its contents, merge, fonts, number formats and comment, then moves
// rows about and checks that the cells follow.
void TestSheetModel::rowsInsertDeleteAndBandCopies()
{
    Application app;
    Worksheet sheet = app.addWorkbook().sheet(1);
    // A band of two rows: a bold, merged caption with a comment over a number row.
    sheet.range(QStringLiteral("A1:C2")).setValues({{QStringLiteral("Группа"), QVariant(), QVariant()}, {1, 2, 3}});
    sheet.range(QStringLiteral("A1:C1")).merge();
    Font bold;
    bold.bold = true;
    sheet.range(QStringLiteral("A1")).setFont(bold);
    sheet.range(QStringLiteral("A2:C2")).setNumberFormat(QStringLiteral("0.00"));
    sheet.setComment(1, 1, QStringLiteral("примечание"));
    sheet.setRowHeight(1, 1, 30);

    // Five copies of two rows starting at row 11 fill rows 11 to 20, so copy k has its caption at
    // 11 + 2 * k: 11, 13, 15, 17, 19.
    sheet.repeatRows(CellRect{1, 1, 2, 3}, 11, 5);
    for (int k = 0; k < 5; ++k) {
        const int row = 11 + 2 * k;
        QCOMPARE(sheet.cell(row, 1).value().toString(), QStringLiteral("Группа"));
        QVERIFY(sheet.range(CellRect{row, 1, 1, 3}).isMerged());
        QVERIFY(*sheet.cell(row, 1).font().bold);
        QCOMPARE(sheet.cell(row + 1, 2).numberFormat(), QStringLiteral("0.00"));
        QCOMPARE(sheet.comment(row, 1), QStringLiteral("примечание"));
    }
    // Row 21 is the first below the last copy; text here would mean one copy too many.
    QVERIFY(sheet.cell(21, 1).value().isNull());

    // Three rows go in above row 2: the number row moves from 2 to 5 and the first copy's caption
    // from 11 to 14.
    sheet.insertRows(2, 3);
    QCOMPARE(sheet.cell(5, 3).value().toDouble(), 3.0);
    QCOMPARE(sheet.cell(14, 1).value().toString(), QStringLiteral("Группа"));
    // Takes out the same three rows, which brings the number row back to row 2. The caption in row
    // 1 stayed above both changes and must keep its height.
    sheet.deleteRows(2, 3);
    QCOMPARE(sheet.cell(2, 3).value().toDouble(), 3.0);
    // Rounded, so a small difference in the height that the office reports does not fail the case.
    QCOMPARE(qRound(sheet.rowHeight(1)), 30);
}

// Lays a band's formats over cells that already hold numbers, text, formulas and a comment, and
// checks that only the looks change.
void TestSheetModel::copyFormatsKeepsContents()
{
    Application app;
    Worksheet sheet = app.addWorkbook().sheet(1);
    Font font;
    font.bold = true;
    font.color = QColor(Qt::red);
    sheet.range(QStringLiteral("A1:B1")).setFont(font);
    sheet.range(QStringLiteral("A1:B1")).setNumberFormat(QStringLiteral("0.000"));
    sheet.range(QStringLiteral("A5:B7"))
        .setValues({{1, QStringLiteral("x")}, {2, QStringLiteral("y")}, {3, QStringLiteral("z")}});
    sheet.range(QStringLiteral("C5:C7")).setFormula(QStringLiteral("=A5*2"));
    sheet.setComment(1, 1, QStringLiteral("band note"));
    sheet.setComment(6, 2, QStringLiteral("own note"));
    // One source row serves three target rows: the formats of A1:C1 go to A5:C5, A6:C6 and A7:C7.
    sheet.copyFormats(CellRect{1, 1, 1, 3}, CellRect{5, 1, 3, 3});
    // Formats only: the band's comment does not come along, the target's own stays.
    QCOMPARE(sheet.comment(5, 1), QString());
    QCOMPARE(sheet.comment(6, 2), QStringLiteral("own note"));
    // Only the two comments set above; a third would be one copied along with the formats.
    QCOMPARE(sheet.commentCount(), 2);
    const Block back = sheet.range(QStringLiteral("A5:C7")).values();
    QCOMPARE(back[2][0].toDouble(), 3.0);
    QCOMPARE(back[1][1].toString(), QStringLiteral("y"));
    // C7 is still live: A7 * 2 = 3 * 2 = 6, and the formula itself is checked next.
    QCOMPARE(back[2][2].toDouble(), 6.0);
    QCOMPARE(sheet.cell(7, 3).formula(), QStringLiteral("=A7*2"));
    QVERIFY(*sheet.cell(6, 2).font().bold);
    QCOMPARE(*sheet.cell(7, 1).font().color, QColor(Qt::red));
    QCOMPARE(sheet.cell(7, 1).numberFormat(), QStringLiteral("0.000"));

    // Elsewhere in the sheet, onto a column that mixes text that reads like a number with formulas.
    sheet.range(QStringLiteral("F10:F12")).setValues({{QStringLiteral("007")}, {QVariant()}, {QStringLiteral("1/2")}});
    // A5 holds 1, so F11 shows 2 between two text cells.
    sheet.cell(11, 6).setFormula(QStringLiteral("=A5+1"));
    sheet.copyFormats(CellRect{1, 1, 1, 2}, CellRect{10, 5, 3, 2});
    // Had the contents been typed in again instead of kept, "007" might have become 7 and "1/2" a
    // date or a fraction.
    QCOMPARE(sheet.range(QStringLiteral("F10:F12")).values(),
             (Block{{QStringLiteral("007")}, {2.0}, {QStringLiteral("1/2")}}));
    QCOMPARE(sheet.cell(11, 6).formula(), QStringLiteral("=A5+1"));
    // E12 never held a value, yet it takes the bold of A1: empty target cells are formatted too.
    QVERIFY(*sheet.cell(12, 5).font().bold);
    QCOMPARE(sheet.cell(11, 6).numberFormat(), QStringLiteral("0.000"));
    // The target is E10:F12, so column G lies just outside it and must stay plain.
    QVERIFY(!*sheet.cell(12, 7).font().bold);
}

// The template is made by openpyxl, so the office reads a workbook it did not write.
static const char *const makeTemplate = R"(
import sys, openpyxl
from openpyxl.styles import Font, Border, Side, PatternFill
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Отчет"
ws["A1"] = "Отчет о переводах"
ws["A1"].font = Font(bold=True, size=14)
ws.merge_cells("A1:D1")
for col, text in enumerate(["№", "Получатель", "Сумма", "Сбор"], start=1):
    c = ws.cell(row=3, column=col, value=text)
    c.font = Font(bold=True)
ws["C3"].comment = Comment("Сумма перевода", "remit")
thin = Side(style="thin")
for col in range(1, 5):
    c = ws.cell(row=4, column=col)
    c.border = Border(left=thin, right=thin, top=thin, bottom=thin)
    c.fill = PatternFill("solid", fgColor="FFFFCC")
ws["C4"].number_format = "0.00"
ws["D4"].number_format = "0.00"
ws.cell(row=5, column=2, value="Итого")
ws["B5"].font = Font(bold=True)
ws.oddHeader.center.text = "Шапка шаблона"
ws.oddFooter.left.text = "Подвал шаблона"
wb.save(sys.argv[1])
)";

// Takes the .xls as its first argument and the .xlsx as its second. xlrd counts rows from 0 and
// openpyxl from 1, so row_values(3) and row 4 are the same first body row, and row_values(1003) is
// the total in row 1004. xlrd fills merged_cells of an .xls only when formatting_info is on.
static const char *const readBack = R"(
import sys, json, xlrd, openpyxl
xls = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = xls.sheet_by_index(0)
out = {"xls": {"name": s.name, "rows": s.nrows,
               "first": s.row_values(3)[:4], "last": s.row_values(1002)[:4], "total": s.row_values(1003)[:4],
               "merged": [list(m) for m in s.merged_cells]}}
x = xlrd.open_workbook(sys.argv[2])
t = x.sheet_by_index(0)
out["xlsx_values"] = {"first": t.row_values(3)[:4], "total": t.row_values(1003)[:4]}
wb = openpyxl.load_workbook(sys.argv[2])
ws = wb.worksheets[0]
out["xlsx"] = {
    "merged": sorted(str(r) for r in ws.merged_cells.ranges),
    "comment": ws["C3"].comment.text if ws["C3"].comment else None,
    "outline": [ws.row_dimensions[r].outlineLevel for r in (3, 4, 500, 1003, 1004)],
    "titles": ws.print_title_rows,
    "protected": bool(ws.protection.sheet),
    "formula": ws["C1004"].value,
    "format": ws["C500"].number_format,
    "border": ws["A500"].border.left.style,
    "header": [ws.oddHeader.center.text, ws.oddHeader.center.color],
    "footer": ws.oddFooter.left.text,
}
print(json.dumps(out, ensure_ascii=False))
)";

// Goes through a whole report: openpyxl writes the template, the office fills it and saves it as
// .xls and .xlsx, Python reads both files, and last the office opens the .xls again. The row
// numbers in readBack are written for n = 1000, so the two must change together.
void TestSheetModel::templateBuildReadsBack()
{
    const QString templatePath = m_dir.filePath(QStringLiteral("band.xlsx"));
    // The script prints nothing, which is not valid JSON, so runPython returns Undefined even when
    // all went well. The file on disk is what proves success.
    QVERIFY(!runPython(QString::fromUtf8(makeTemplate), {templatePath}).isUndefined() || QFile::exists(templatePath));
    QVERIFY(QFile::exists(templatePath));

    constexpr int n = 1000;
    const QString xls = m_dir.filePath(QStringLiteral("built.xls"));
    const QString xlsx = m_dir.filePath(QStringLiteral("built.xlsx"));
    {
        Application app;
        Workbook book = app.addWorkbook(templatePath);
        Worksheet sheet = book.sheet(1);
        QCOMPARE(sheet.name(), QStringLiteral("Отчет"));
        // Calculation and screen updates are off while the sheet is filled. Both go back on before
        // saving, so that the files hold computed totals.
        book.setAutoCalculate(false);
        book.lockUpdates(true);
        // Room for the body under the template's band row, the band's formats on every row.
        sheet.insertRows(5, n - 1);
        // Row 4 is the pattern; its 999 copies fill rows 5 to 1003. Cells A500 and C500 in the
        // saved file later show whether border and number format came along.
        sheet.repeatRows(CellRect{4, 1, 1, 4}, 5, n - 1);
        Block rows;
        for (int i = 0; i < n; ++i)
            rows << QVariantList{i + 1, QStringLiteral("Получатель %1").arg(i + 1), 100.0 + i, 0.5};
        // Written after the rows were copied, so the values land on formatted cells and are not
        // overwritten by the copies.
        sheet.range(CellRect{4, 1, n, 4}).setValues(rows);
        const int total = 4 + n;
        // Fills C and D of the total row with one string. From row 1004, R[-1000]C:R[-1]C covers
        // rows 4 to 1003, exactly the body.
        sheet.range(CellRect{total, 3, 1, 2}).setFormulaR1C1(QStringLiteral("=SUBTOTAL(9,R[-%1]C:R[-1]C)").arg(n));
        // The template's caption sits in B, which the merge covers. It must survive there, as the
        // check of total[1] below shows.
        sheet.range(CellRect{total, 1, 1, 2}).merge();
        // Takes a first row and a count: rows 4 to 1003 get outline level 1, while the titles in
        // row 3 and the total in row 1004 stay at 0.
        sheet.groupRows(4, n);
        sheet.setPrintTitleRows(3, 3);
        // The footer comes from the template. Setting the header must leave it alone, which the
        // saved file is checked for further down.
        QCOMPARE(sheet.headerText(HeaderPart::Footer, HeaderPos::Left), QStringLiteral("Подвал шаблона"));
        sheet.setHeaderText(HeaderPart::Header, HeaderPos::Center, QStringLiteral("Отчет за март"));
        book.lockUpdates(false);
        book.setAutoCalculate(true);
        // Comes after the last change to the sheet, because a protected sheet refuses edits to its
        // locked cells.
        sheet.protect(QStringLiteral("secret"));
        QVERIFY(sheet.isProtected());
        book.saveAs(xls, FileFormat::Xls);
        book.saveAs(xlsx, FileFormat::Xlsx);
    }

    const QJsonObject got = runPython(QString::fromUtf8(readBack), {xls, xlsx}).toObject();
    QVERIFY(!got.isEmpty());
    const QJsonObject x = got[QStringLiteral("xls")].toObject();
    QCOMPARE(x[QStringLiteral("name")].toString(), QStringLiteral("Отчет"));
    QCOMPARE(x[QStringLiteral("rows")].toInt(), n + 4);
    QCOMPARE(x[QStringLiteral("first")].toArray(), (QJsonArray{1.0, "Получатель 1", 100.0, 0.5}));
    QCOMPARE(x[QStringLiteral("last")].toArray(), (QJsonArray{1000.0, "Получатель 1000", 1099.0, 0.5}));
    // Row i adds 100 + i for i from 0 to 999: 100000 + 499500 = 599500.
    const double sum = n * 100.0 + n * (n - 1) / 2.0;
    QCOMPARE(x[QStringLiteral("total")].toArray()[2].toDouble(), sum);
    QCOMPARE(x[QStringLiteral("total")].toArray()[3].toDouble(), n * 0.5);
    QCOMPARE(x[QStringLiteral("total")].toArray()[1].toString(), QStringLiteral("Итого"));
    // xlrd: (first row, row past the end, first column, column past the end), counted from 0.
    const QJsonArray merged = x[QStringLiteral("merged")].toArray();
    // A1:D1 is rows 0 to 1 and columns 0 to 4 in this notation; the merged total caption
    // A1004:B1004 is the next one.
    QVERIFY(merged.contains(QJsonArray{0, 1, 0, 4}));
    QVERIFY(merged.contains(QJsonArray{1003, 1004, 0, 2}));
    QCOMPARE(got[QStringLiteral("xlsx_values")].toObject()[QStringLiteral("total")].toArray()[2].toDouble(), sum);

    const QJsonObject f = got[QStringLiteral("xlsx")].toObject();
    QVERIFY(f[QStringLiteral("merged")].toArray().contains(QStringLiteral("A1:D1")));
    QVERIFY(f[QStringLiteral("merged")].toArray().contains(QStringLiteral("A1004:B1004")));
    QVERIFY(f[QStringLiteral("comment")].toString().contains(QStringLiteral("Сумма перевода")));
    // Rows 3, 4, 500, 1003 and 1004, which tests both edges of the group as well as its middle.
    QCOMPARE(f[QStringLiteral("outline")].toArray(), (QJsonArray{0, 1, 1, 1, 0}));
    QCOMPARE(f[QStringLiteral("titles")].toString(), QStringLiteral("$3:$3"));
    QVERIFY(f[QStringLiteral("protected")].toBool());
    QVERIFY(f[QStringLiteral("formula")].toString().startsWith(QStringLiteral("=SUBTOTAL(9,C4:C1003)")));
    QCOMPARE(f[QStringLiteral("format")].toString(), QStringLiteral("0.00"));
    QCOMPARE(f[QStringLiteral("border")].toString(), QStringLiteral("thin"));
    QCOMPARE(f[QStringLiteral("header")].toArray()[0].toString(), QStringLiteral("Отчет за март"));
    // Readable on paper: not the white the office gives header texts it reads from .xlsx.
    QVERIFY(f[QStringLiteral("header")].toArray()[1].toString().toUpper() != QStringLiteral("FFFFFF"));
    QCOMPARE(f[QStringLiteral("footer")].toString(), QStringLiteral("Подвал шаблона"));

    // LibreOffice itself computes the subtotal again from the saved .xls.
    Application again;
    Workbook saved = again.open(xls, true);
    // Without this the value could be the one stored in the file, which would say nothing about
    // the formula.
    saved.calculate();
    Worksheet sheet = saved.sheet(1);
    QCOMPARE(sheet.cell(n + 4, 3).value().toDouble(), sum);
    // formula() separates arguments with semicolons, while the .xlsx stores commas and setFormula
    // accepts them.
    QCOMPARE(sheet.cell(n + 4, 3).formula(), QStringLiteral("=SUBTOTAL(9;C4:C1003)"));
    QVERIFY(sheet.isProtected());
    QCOMPARE(sheet.printTitleRows(), (std::pair<int, int>(3, 3)));
}

// range(2, 6) stops before 6, so "sorted" holds rows 2 to 5: the data without its heading row.
static const char *const readFeatures = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({
    "header": ws.oddHeader.center.text, "footer": ws.oddFooter.right.text,
    "orientation": ws.page_setup.orientation, "filter": ws.auto_filter.ref,
    "hidden": [ws.column_dimensions[c].hidden for c in ("B", "C")],
    "sorted": [ws.cell(row=r, column=1).value for r in range(2, 6)],
    "charts": len(ws._charts), "sheets": wb.sheetnames,
}, ensure_ascii=False))
)";

// Puts the features of one sheet into a single .xlsx and reads them back twice: by openpyxl, and
// by the office for the picture and the text box, which the script does not report.
void TestSheetModel::pageSetupFilterSortAndCharts()
{
    const QString path = m_dir.filePath(QStringLiteral("features.xlsx"));
    {
        Application app;
        Workbook book = app.addWorkbook();
        Worksheet sheet = book.sheet(1);
        sheet.setName(QStringLiteral("Лист1"));
        sheet.range(QStringLiteral("A1:C5"))
            .setValues({{QStringLiteral("Имя"), QStringLiteral("Код"), QStringLiteral("Сумма")},
                        {QStringLiteral("в"), 3, 30},
                        {QStringLiteral("а"), 1, 10},
                        {QStringLiteral("г"), 4, 40},
                        {QStringLiteral("б"), 2, 20}});
        // Sorts rows 2 to 5 by the codes in column 2, ascending, and leaves the headings out.
        // Codes 3, 1, 4, 2 become 1, 2, 3, 4, which puts the names in column A in alphabetical
        // order.
        sheet.sort(CellRect{2, 1, 4, 3}, 2, true);
        // Unlike the sort, the filter includes row 1, since its buttons belong on the headings.
        sheet.setAutoFilter(CellRect{1, 1, 5, 3});
        QVERIFY(sheet.hasAutoFilter());
        // A first column and a count, so only B is hidden; C is checked to catch a range that is
        // one too wide.
        sheet.setColumnsHidden(2, 1, true);
        QVERIFY(sheet.isColumnHidden(2));
        QVERIFY(!sheet.isColumnHidden(3));
        sheet.setLandscape(true);
        QVERIFY(sheet.isLandscape());
        sheet.setHeaderText(HeaderPart::Header, HeaderPos::Center, QStringLiteral("Шапка"));
        sheet.setHeaderText(HeaderPart::Footer, HeaderPos::Right, QStringLiteral("Подвал"));
        QCOMPARE(sheet.headerText(HeaderPart::Header, HeaderPos::Center), QStringLiteral("Шапка"));
        sheet.addChart(QStringLiteral("Суммы"), ChartKind::Column, CellRect{1, 1, 5, 3}, true, QStringLiteral("Итоги"),
                       CellRect{8, 1, 15, 6});
        QCOMPARE(sheet.chartNames(), QStringList{QStringLiteral("Суммы")});
        sheet.autofitColumns(1, 3);
        // QImage can be filled and saved without a GUI application, which QTEST_GUILESS_MAIN does
        // not create.
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString png = m_dir.filePath(QStringLiteral("blue.png"));
        QVERIFY(picture.save(png));
        sheet.addPicture(png, CellRect{2, 5, 2, 1});
        QCOMPARE(sheet.pictureCount(), 1);
        sheet.addTextBox(QStringLiteral("Итого: $m.total"), CellRect{2, 7, 2, 3});
        // The chart, the picture and the box; only the box holds text.
        QCOMPARE(sheet.shapeCount(), 3);
        // Finds the box by its text and not by a fixed index, so the case does not depend on the
        // order of the shapes.
        int box = -1, boxes = 0;
        for (int i = 0; i < sheet.shapeCount(); ++i)
            if (sheet.shapeHasText(i)) {
                box = i;
                ++boxes;
            }
        QCOMPARE(boxes, 1);
        QCOMPARE(sheet.shapeText(box), QStringLiteral("Итого: $m.total"));
        // Changed before saving, so the reopened file must show the new text and not the first
        // one.
        sheet.setShapeText(box, QStringLiteral("Итого: 42"));
        book.addSheet(QStringLiteral("Данные@"));
        book.protect(QString());
        QVERIFY(book.isProtected());
        book.saveAs(path, Workbook::formatOf(path));
    }
    const QJsonObject got = runPython(QString::fromUtf8(readFeatures), {path}).toObject();
    QCOMPARE(got[QStringLiteral("header")].toString(), QStringLiteral("Шапка"));
    QCOMPARE(got[QStringLiteral("footer")].toString(), QStringLiteral("Подвал"));
    QCOMPARE(got[QStringLiteral("orientation")].toString(), QStringLiteral("landscape"));
    QCOMPARE(got[QStringLiteral("filter")].toString(), QStringLiteral("A1:C5"));
    QCOMPARE(got[QStringLiteral("hidden")].toArray(), (QJsonArray{true, false}));
    QCOMPARE(got[QStringLiteral("sorted")].toArray(), (QJsonArray{"а", "б", "в", "г"}));
    QCOMPARE(got[QStringLiteral("charts")].toInt(), 1);
    QCOMPARE(got[QStringLiteral("sheets")].toArray(), (QJsonArray{"Лист1", "Данные@"}));

    Application again;
    // Opened by a new Application, so what follows is read from the file and not from the workbook
    // built above.
    Worksheet reopened = again.open(path, true).sheet(1);
    QCOMPARE(reopened.pictureCount(), 1);
    QStringList texts;
    for (int i = 0; i < reopened.shapeCount(); ++i)
        if (reopened.shapeHasText(i))
            texts << reopened.shapeText(i);
    // A list of exactly one also shows that the chart and the picture still report no text after
    // loading.
    QCOMPARE(texts, QStringList{QStringLiteral("Итого: 42")});
    QVERIFY(reopened.isColumnHidden(2));
}

// Reads the copied sheet, not the one the formats were set on. Colours are cut to their last six
// digits, which drops the alpha part: "FFFFFF00" becomes "FFFF00".
static const char *const readFormats = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Копия"]
c = ws["B2"]
print(json.dumps({
    "sheets": wb.sheetnames,
    "series": [ws.cell(row=r, column=1).value for r in range(1, 6)],
    "shifted": [ws.cell(row=1, column=c).value for c in range(2, 6)],
    "fill": c.fill.fgColor.rgb[-6:], "border": [c.border.top.style, c.border.bottom.style, ws["C3"].border.left.style],
    "align": [c.alignment.horizontal, c.alignment.vertical, bool(c.alignment.wrap_text)],
    "font": [c.font.name, c.font.sz, bool(c.font.i), c.font.color.rgb[-6:] if c.font.color is not None else None],
    "breaks": [b.id for b in ws.row_breaks.brk],
    "colOutline": ws.column_dimensions["D"].outlineLevel,
    "width": round(ws.column_dimensions["F"].width or 0),
}, ensure_ascii=False))
)";

// Sets formats and layout on one sheet, copies it, removes the source and saves. What Python finds
// has therefore passed through both the copy and the file.
void TestSheetModel::formatsSeriesAndLayoutReadBack()
{
    const QString path = m_dir.filePath(QStringLiteral("formats.xlsx"));
    {
        Application app;
        Workbook book = app.addWorkbook();
        Worksheet sheet = book.sheet(1);
        sheet.cell(1, 1).setValue(5);
        // A1 holds the start and 2 is the step: 5, 7, 9, 11, 13.
        sheet.range(QStringLiteral("A1:A5")).fillSeries(2);
        sheet.range(QStringLiteral("B1:C1")).setValues({{QStringLiteral("b"), QStringLiteral("c")}});
        // Two cells go in at B1:C1, so "b" and "c" move to D1 and E1 and leave two empty cells,
        // read back as null.
        sheet.insertCellsShiftRight(CellRect{1, 2, 1, 2});
        CellRange block = sheet.range(QStringLiteral("B2:C3"));
        block.setValues({{QStringLiteral("длинный текст"), 1}, {2, 3}});
        block.setBackground(QColor(255, 255, 0));
        // An outline and the line between B and C, but none between rows 2 and 3. So B2 has a top
        // and no bottom border, and C3 has a left one.
        block.setBorders(EdgeOutline | EdgeInnerVertical);
        block.setAlignment(HAlign::Right, VAlign::Top);
        block.setWrap(true);
        Font font;
        font.name = QStringLiteral("Courier New");
        font.size = 9;
        font.italic = true;
        font.color = QColor(0, 0, 255);
        block.setFont(font);
        QCOMPARE(*sheet.cell(3, 3).font().name, QStringLiteral("Courier New"));
        // The file names the row above the break, so a break before row 4 is read back as 3.
        sheet.setPageBreakBefore(4);
        // First column and count: D and E. The script looks at D.
        sheet.groupColumns(4, 2);
        sheet.showOutlineLevel(2, false);
        // The same width reads as 72 here and as 13 in the file, because .xlsx measures columns in
        // characters.
        sheet.setColumnWidth(6, 1, 72);
        QCOMPARE(qRound(sheet.columnWidth(6)), 72);
        // The copy takes position 1 and must carry values, formats, break, outline and widths with
        // it.
        Worksheet copy = book.copySheet(sheet, QStringLiteral("Копия"), 1);
        QCOMPARE(copy.index(), 1);
        // Looked up by name, since the copy now stands where the source sheet was.
        book.removeSheet(*book.sheetNamed(sheet.name()));
        // A refused call must leave the workbook usable: its sheets are listed and it is saved
        // right after.
        QVERIFY_THROWS_EXCEPTION(SheetError, copy.freezePanes(2, 2));
        QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("Копия")});
        book.saveAs(path, FileFormat::Xlsx);
    }
    const QJsonObject got = runPython(QString::fromUtf8(readFormats), {path}).toObject();
    QCOMPARE(got[QStringLiteral("sheets")].toArray(), QJsonArray{"Копия"});
    QCOMPARE(got[QStringLiteral("series")].toArray(), (QJsonArray{5, 7, 9, 11, 13}));
    QCOMPARE(got[QStringLiteral("shifted")].toArray(), (QJsonArray{QJsonValue(), QJsonValue(), "b", "c"}));
    QCOMPARE(got[QStringLiteral("fill")].toString().toUpper(), QStringLiteral("FFFF00"));
    QCOMPARE(got[QStringLiteral("border")].toArray(), (QJsonArray{"thin", QJsonValue(), "thin"}));
    QCOMPARE(got[QStringLiteral("align")].toArray(), (QJsonArray{"right", "top", true}));
    QCOMPARE(got[QStringLiteral("font")].toArray(), (QJsonArray{"Courier New", 9, true, "0000FF"}));
    QCOMPARE(got[QStringLiteral("breaks")].toArray(), QJsonArray{3});
    QCOMPARE(got[QStringLiteral("colOutline")].toInt(), 1);
    QCOMPARE(got[QStringLiteral("width")].toInt(), 13);
}

// Each wrong use must end in a SheetError that the caller can catch. The same workbook serves
// several of these failures in a row, so one must not spoil it for the next.
void TestSheetModel::failuresAreSheetErrors()
{
    Application app;
    QVERIFY_THROWS_EXCEPTION(SheetError, app.addWorkbook(m_dir.filePath(QStringLiteral("missing.xls"))));
    Workbook book = app.addWorkbook();
    Worksheet sheet = book.sheet(1);
    QVERIFY_THROWS_EXCEPTION(SheetError, sheet.range(QStringLiteral("not a cell")));
    // Three values for two cells: a block must match the range in width and is not cut to fit.
    QVERIFY_THROWS_EXCEPTION(SheetError, sheet.range(QStringLiteral("A1:B1")).setValues({{1, 2, 3}}));
    // The first row fits the range, the second is too short, so checking the first row alone would
    // not be enough.
    QVERIFY_THROWS_EXCEPTION(SheetError, sheet.range(QStringLiteral("A1:C2")).setValues({{1, 2, 3}, {4}}));
    // A new workbook has one sheet, and sheets count from 1.
    QVERIFY_THROWS_EXCEPTION(SheetError, book.sheet(5));
    QVERIFY_THROWS_EXCEPTION(SheetError,
                             book.saveAs(m_dir.filePath(QStringLiteral("no/such/dir/x.xls")), FileFormat::Xls));
    QVERIFY_THROWS_EXCEPTION(SheetError,
                             sheet.addPicture(m_dir.filePath(QStringLiteral("none.png")), CellRect{1, 1, 1, 1}));
    // The Worksheet object outlives the document it refers to; using it afterwards throws as well.
    book.close();
    QVERIFY_THROWS_EXCEPTION(SheetError, sheet.cell(1, 1).value());
}

// The optional sits outside the block, so the Workbook object is still there once its Application
// is gone.
void TestSheetModel::applicationClosesItsWorkbooks()
{
    std::optional<Workbook> book;
    {
        Application app;
        book = app.addWorkbook();
        QVERIFY(book->isOpen());
    }
    // isOpen() may be asked of a closed workbook and answers false, while sheetCount() needs the
    // document and throws.
    QVERIFY(!book->isOpen());
    QVERIFY_THROWS_EXCEPTION(SheetError, book->sheetCount());
}

QTEST_GUILESS_MAIN(TestSheetModel)
#include "tst_sheet_model.moc"
