// Figures for a report workbook built from a template the way the report engine builds one:
// the office start, the template opened, room made for the body and the band row's formats
// copied onto it, the rows poured in as one block, a subtotal row under every group of 100 rows
// and a grand total in R1C1, the outline, saving as .xls and .xlsx, and the office stop.
//
// bench_sheet_report [ROWS]    (10000 when not given; 12 columns)

#include "platform/sheet/application.h"
#include "platform/sheet/office.h"
#include "platform/sheet/sheet_error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/worksheet.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace remit::sheet;

namespace {

constexpr int columns = 12;
constexpr int groupRows = 100;
// Started in main before the office start and read after its stop, so it also covers what runs
// between the timed steps.
QElapsedTimer total;

// Runs the job at once and prints its time when it returns, so a job may capture main's locals by
// reference. If a job throws, its line is not printed and the exception goes on to main.
void line(const char *what, const std::function<void()> &job)
{
    QElapsedTimer t;
    t.start();
    job();
    std::printf("%-58s %10.1f ms\n", what, double(t.nsecsElapsed()) / 1e6);
}

// The template: a title, a header row, the band row with its formats and a footer row.
void makeTemplate(const QString &path)
{
    Application app;
    Workbook book = app.addWorkbook();
    Worksheet sheet = book.sheet(1);
    sheet.setName(QStringLiteral("Отчет"));
    sheet.cell(1, 1).setValue(QStringLiteral("Реестр переводов"));
    // A CellRect is first row, first column, row count, column count: this one is row 1, columns 1
    // to 12.
    sheet.range(CellRect{1, 1, 1, columns}).merge();
    QVariantList header;
    for (int c = 1; c <= columns; ++c)
        header << QStringLiteral("Графа %1").arg(c);
    sheet.range(CellRect{3, 1, 1, columns}).setValues({header});
    Font bold;
    bold.bold = true;
    sheet.range(CellRect{3, 1, 1, columns}).setFont(bold);
    CellRange band = sheet.range(CellRect{4, 1, 1, columns});
    band.setBorders(EdgeAll);
    // Columns 4 to 12, nine of them, hold the amounts; column 3 takes the date. The data block and
    // the subtotal formulas rely on this split.
    sheet.range(CellRect{4, 4, 1, columns - 3}).setNumberFormat(QStringLiteral("#,##0.00"));
    sheet.cell(4, 3).setNumberFormat(QStringLiteral("DD.MM.YYYY"));
    // The footer sits right under the band row, so the rows inserted at row 5 push it down below
    // the grand total.
    sheet.cell(5, 2).setValue(QStringLiteral("Подпись"));
    sheet.setPrintTitleRows(3, 3);
    book.saveAs(path, FileFormat::Xls);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    qunsetenv("REMIT_SHEET_OFFICE");
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("template.xls"));
    // Rounds up so that a last, shorter group counts too: 250 rows give (250 + 99) / 100 = 3
    // groups, the last of 50 rows.
    const int groups = (rows + groupRows - 1) / groupRows;
    std::printf("%d rows x %d columns, %d groups\n", rows, columns, groups);
    total.start();
    try {
        line("office start", [] { Office::instance().ensureRunning(); });
        line("template made and saved (.xls)", [&] { makeTemplate(templatePath); });

        Application app;
        // Both are filled inside a timed job but used by the later ones, so they are declared out
        // here, empty at first.
        std::optional<Workbook> book;
        std::optional<Worksheet> sheet;
        QElapsedTimer build;
        build.start();
        line("workbook from the template", [&] {
            book = app.addWorkbook(templatePath);
            sheet = book->sheet(1);
            // Calculation and updates stay off while rows and formulas go in. They must be on
            // again before the grand total is read back.
            book->setAutoCalculate(false);
            book->lockUpdates(true);
        });
        // Body rows and one subtotal row per group, then the grand total row.
        const int bodyRows = rows + groups;
        // The template's band row becomes the first body row. Inserting bodyRows rows below it
        // therefore leaves one spare, which is the grand total row: 10000 rows make 10100 body
        // rows in 4 to 10103 and the total in 10104.
        const int first = 4;
        line("room for the body (one insert)", [&] { sheet->insertRows(first + 1, bodyRows); });
        line("band formats copied onto every row (doubling copies)", [&] {
            sheet->repeatRows(CellRect{first, 1, 1, columns}, first + 1, bodyRows);
        });
        Block data;
        data.reserve(bodyRows);
        line("data block assembled", [&] {
            for (int g = 0; g < groups; ++g) {
                const int inGroup = qMin(groupRows, rows - g * groupRows);
                for (int i = 0; i < inGroup; ++i) {
                    // The row number runs on across groups and starts at 1: g = 2, i = 5 gives
                    // 206.
                    const int n = g * groupRows + i + 1;
                    QVariantList r{n, QStringLiteral("Получатель %1").arg(n), QDate(2026, 1, 1).addDays(n % 365)};
                    for (int c = 4; c <= columns; ++c)
                        r << (n * c % 1000) / 10.0;
                    data << r;
                }
                // Only column 2 gets a value; the formulas for the amounts are written later. The
                // row must still be in the block, or the block would not match the bodyRows rows
                // it is poured into.
                QVariantList subtotal(columns);
                subtotal[1] = QStringLiteral("Итого по группе %1").arg(g + 1);
                data << subtotal;
            }
        });
        line("rows poured in (one block)", [&] {
            sheet->range(CellRect{first, 1, bodyRows, columns}).setValues(data);
        });
        line("group subtotals in R1C1, group outline", [&] {
            int row = first;
            for (int g = 0; g < groups; ++g) {
                const int inGroup = qMin(groupRows, rows - g * groupRows);
                // The formula is relative, so one text serves all nine columns. For the first full
                // group the subtotal is in row 104 and R[-100]C:R[-1]C covers rows 4 to 103.
                sheet->range(CellRect{row + inGroup, 4, 1, columns - 3})
                    .setFormulaR1C1(QStringLiteral("=SUBTOTAL(9,R[-%1]C:R[-1]C)").arg(inGroup));
                sheet->groupRows(row, inGroup);
                // The extra 1 steps over the subtotal row, so the second group starts at row 105.
                row += inGroup + 1;
            }
        });
        const int totalRow = first + bodyRows;
        line("grand total in R1C1", [&] {
            sheet->cell(totalRow, 2).setValue(QStringLiteral("Всего"));
            // SUBTOTAL leaves out cells that hold a SUBTOTAL themselves, so the range can span the
            // whole body, group rows included, and still count each amount once. A SUM here would
            // count them twice.
            sheet->range(CellRect{totalRow, 4, 1, columns - 3})
                .setFormulaR1C1(QStringLiteral("=SUBTOTAL(9,R[-%1]C:R[-1]C)").arg(bodyRows));
        });
        line("calculation on, columns fitted", [&] {
            book->lockUpdates(false);
            book->setAutoCalculate(true);
            sheet->autofitColumns(1, columns);
        });
        double grand = 0;
        line("grand total read back", [&] { grand = sheet->cell(totalRow, 4).value().toDouble(); });
        // Counted from after the template was saved, so neither the office start nor the making of
        // the template is in it.
        std::printf("%-58s %10.0f ms\n", "build (template to computed totals)", double(build.elapsed()));
        const QString xls = dir.filePath(QStringLiteral("report.xls"));
        const QString xlsx = dir.filePath(QStringLiteral("report.xlsx"));
        line("saved as .xls", [&] { book->saveAs(xls, FileFormat::Xls); });
        line("saved as .xlsx", [&] { book->saveAs(xlsx, FileFormat::Xlsx); });
        line("workbook closed", [&] { app.quit(); });
        line("office stop", [] { Office::instance().stop(); });
        std::printf("%-58s %10.0f ms\n", "total, office start to stop", double(total.elapsed()));
        std::printf("grand total of column D %.2f; .xls %lld bytes, .xlsx %lld bytes\n", grand,
                    static_cast<long long>(QFileInfo(xls).size()), static_cast<long long>(QFileInfo(xlsx).size()));
    } catch (const SheetError &e) {
        std::fprintf(stderr, "bench_sheet_report: %s\n", e.what());
        return 1;
    }
    return 0;
}
