// The grid export: the workbook it writes is read back with LibreOffice and with python3-xlrd.

#include "platform/sheet/application.h"
#include "platform/sheet/office.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/worksheet.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"
#include "support/scripted_prompter.h"
#include "ui/grid/export_to_excel.h"
#include "ui/grid/smart_grid.h"

#include "platform/sheet/python_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace remit;
using remit::test::ScriptedPrompter;

namespace {

// A fixed day, so that the dates read back from the workbook can be compared with literal values.
const QDate spring(2026, 3, 4);

// Builds the source cursor for most of the tests. The area belongs to the session, so the
// reference is good only while that session lives. With rows = 0 the fields exist but there are no
// records.
WorkArea &makeTransfers(DataSession &session, int rows)
{
    WorkArea &area = session.createCursor(
        QStringLiteral("ListPer"),
        Schema{Field::numeric(QStringLiteral("id"), 5), Field::character(QStringLiteral("name"), 20),
               Field::numeric(QStringLiteral("amount"), 10, 2), Field::date(QStringLiteral("day")),
               Field::dateTime(QStringLiteral("stamp")), Field::character(QStringLiteral("secret"), 10)});
    // Two records are special: number 2 has the amount 0 and number 3 an empty date, both of which
    // must end up as empty cells. The names are padded with spaces, which the export trims. Record
    // 4, for example, holds 42.0, 8 March 2026 and "s4".
    for (int i = 1; i <= rows; ++i)
        area.append(Record{Value(i), Value(QStringLiteral("  Имя %1  ").arg(i)), Value(i == 2 ? 0.0 : i * 10.5, 2),
                           Value(i == 3 ? QDate() : spring.addDays(i)), Value(QDateTime(spring, QTime(9, 30))),
                           Value(QStringLiteral("s%1").arg(i))});
    area.goTop();
    return area;
}

} // namespace

class TestExportToExcel : public QObject {
    Q_OBJECT
private slots:
    void officeThatCannotStartStopsEarly();
    void gridExportOpensWithTitleHeaderAndHiddenColumns();
    void cursorModeUsesCaptionsByFieldPosition();
    void manyRowsGoInBlocksInOrderAndFilter();
    void stopsEarlyWithoutSourceOrFile();
    void suggestedFileName_data();
    void suggestedFileName();

private:
    // Shared by all the tests of the class, so they use different file names. The directory is
    // removed together with the test object.
    QTemporaryDir m_dir;
};

// Points the office at a path that does not exist and expects Export to fail with two messages, no
// leftover notice and no file. The office instance and the environment variable belong to the
// whole process, so both matter to the tests that run afterwards.
void TestExportToExcel::officeThatCannotStartStopsEarly()
{
    // qgetenv gives an empty array for an unset variable as well as for an empty one, so the
    // restore below treats both as unset.
    const QByteArray shared = qgetenv("REMIT_SHEET_OFFICE");
    // An office that is already running would be used again and the changed path would go
    // unnoticed, so it is stopped first.
    sheet::Office::instance().stop();
    qputenv("REMIT_SHEET_OFFICE", m_dir.filePath(QStringLiteral("no-office")).toLocal8Bit());
    DataSession session;
    makeTransfers(session, 2);
    ScriptedPrompter prompter;
    export_to_excel exporter(session, prompter);
    exporter.PutFile = [&](const QString &, const QString &, const QString &) {
        return m_dir.filePath(QStringLiteral("never.xls"));
    };
    // The result is kept and not checked here: a failing QVERIFY leaves the function at once, and
    // the environment would then stay broken for the later tests.
    const bool done =
        exporter.Export({nullptr, Value(QStringLiteral("ListPer"))}, Value(QStringLiteral("Т")), Value(0));
    if (shared.isEmpty())
        qunsetenv("REMIT_SHEET_OFFICE");
    else
        qputenv("REMIT_SHEET_OFFICE", shared);
    QVERIFY(!done);
    QCOMPARE(prompter.messages(),
             (QStringList{QStringLiteral("Ошибка создания объекта класса EXCEL"),
                          QStringLiteral("Не могу открыть приложение EXCEL")}));
    for (const auto &shown : prompter.shown())
        if (shown.kind == QLatin1String("message")) {
            QCOMPARE(shown.caption, QStringLiteral("ОШИБКА"));
            QCOMPARE(shown.type, 16);
        }
    QVERIFY(prompter.currentNotice().isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.xls"))));
}

// Prints the first sheet as JSON. xlrd counts rows from 0, so row 2 is the header in sheet row 3
// and the data starts at index 4, sheet row 5. Date cells are turned into lists of year, month,
// day, hour, minute and second by the workbook's own date mode, so the test need not know serial
// numbers.
static const char *const readDates = R"(
import sys, json, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
def cell(r, c):
    x = s.cell(r, c)
    if x.ctype == xlrd.XL_CELL_DATE:
        return {"date": list(xlrd.xldate_as_tuple(x.value, b.datemode))}
    return x.value
print(json.dumps({"sheets": b.sheet_names(), "title": s.cell_value(0, 0),
                  "header": s.row_values(2), "rows": [[cell(r, c) for c in range(s.ncols)] for r in range(4, s.nrows)]},
                 ensure_ascii=False))
)";

// Exports a grid that has been sorted, rearranged and partly hidden, then checks the file with two
// independent readers: the office for fonts, formats and hidden columns, Python for the stored
// values and their types.
void TestExportToExcel::gridExportOpensWithTitleHeaderAndHiddenColumns()
{
    DataSession session;
    WorkArea &area = makeTransfers(session, 4);
    area.go(3);
    smart_grid grid;
    grid.setSession(&session);
    grid.addColumn(QStringLiteral("ListPer.id"), QStringLiteral("Код"), 50);
    grid.addColumn(QStringLiteral("ListPer.name"), QStringLiteral("Имя"), 120);
    grid.addColumn(QStringLiteral("ListPer.amount"), QStringLiteral("Сумма"), 80);
    grid.addColumn(QStringLiteral("ListPer.day"), QStringLiteral("Дата"), 80);
    // The width 0 is deliberate: this column stays Visible, yet it must come out hidden in the
    // sheet.
    grid.addColumn(QStringLiteral("ListPer.stamp"), QStringLiteral("Время"), 0);
    grid.addColumn(QStringLiteral("ListPer.secret"), QStringLiteral("Скрытая"), 60);
    grid.Init();
    grid.RecordSource_Assign(QStringLiteral("ListPer"));
    // Descending by amount, then the name column moved to the front and one column hidden.
    grid.SetOrder(grid.column(2));
    // A second call for the same column turns the ascending order into a descending one.
    grid.SetOrder(grid.column(2));
    // After these two assignments the order is name, id, amount, day, stamp, secret. The export
    // puts the running number in front, so name lands in sheet column B and secret in G.
    grid.column(1).ColumnOrder = 1;
    grid.column(0).ColumnOrder = 2;
    grid.column(5).Visible = false;
    // Read after the sort and checked only by its beginning, because sorting may add to the
    // caption. The header in the file must match the caption as shown.
    const QString shownAmount = grid.column(2).SHeader1.Caption;
    QVERIFY(shownAmount.startsWith(QStringLiteral("Сумма")));
    // Taken after the sort, so the later comparison covers only what Export itself does to the
    // record pointer.
    const qint64 before = area.recno();

    ScriptedPrompter prompter;
    export_to_excel exporter(session, prompter);
    QString suggested;
    exporter.PutFile = [&](const QString &prompt, const QString &name, const QString &ext) {
        suggested = prompt + QLatin1Char('|') + name + QLatin1Char('|') + ext;
        // The name has no extension; the file is expected as grid.xls, so the exporter has to add
        // it.
        return m_dir.filePath(QStringLiteral("grid"));
    };
    QVERIFY(exporter.Export({&grid, Value()}, Value(QStringLiteral("Переводы: март (итог)")), Value(1)));
    // The suggested name is the title without its colon and brackets, while cell A1 keeps the
    // title unchanged.
    QCOMPARE(suggested, QStringLiteral("Выбор файла для экспорта данных|Переводы март итог|XLS"));
    QCOMPARE(area.recno(), before);
    bool progressShown = false;
    for (const auto &shown : prompter.shown())
        progressShown |=
            shown.kind == QLatin1String("progress") && shown.text == QStringLiteral("Заполняю таблицу EXCEL...");
    QVERIFY(progressShown);
    QVERIFY(prompter.messages().isEmpty());
    QVERIFY(prompter.currentNotice().isEmpty());

    const QString file = m_dir.filePath(QStringLiteral("grid.xls"));
    QVERIFY(QFile::exists(file));
    {
        // The block closes the sheet and the application object before Python opens the same file.
        sheet::Application app;
        sheet::Worksheet sheet = app.open(file, true).sheet(1);
        QCOMPARE(sheet.name(), QStringLiteral("Лист1"));
        QCOMPARE(sheet.cell(1, 1).value().toString(), QStringLiteral("Переводы: март (итог)"));
        QVERIFY(*sheet.cell(1, 1).font().bold);
        QCOMPARE(*sheet.cell(1, 1).font().size, 14.0);
        QVERIFY(*sheet.cell(3, 2).font().bold);
        QCOMPARE(*sheet.cell(3, 2).font().size, 12.0);
        // Rows 2 and 4 are blank spacers around the header. Seven empty values stand for the
        // running number and the six grid columns.
        QVERIFY(sheet.range(QStringLiteral("A2:G2")).values().first() == QVariantList(7));
        QVERIFY(sheet.range(QStringLiteral("A4:G4")).values().first() == QVariantList(7));
        // Column F is the zero-width column, G the hidden one: both hidden, their data kept.
        QVERIFY(!sheet.isColumnHidden(5));
        QVERIFY(sheet.isColumnHidden(6));
        QVERIFY(sheet.isColumnHidden(7));
        // Row 5 is the first data row, and in descending order it holds record 4, the one with the
        // largest amount.
        QCOMPARE(sheet.cell(5, 7).value().toString(), QStringLiteral("s4"));
        QCOMPARE(sheet.cell(5, 5).numberFormat(), QStringLiteral("DD.MM.YYYY"));
    }
    const QJsonObject got = remit::test::runPython(QString::fromUtf8(readDates), {file}).toObject();
    QCOMPARE(got[QStringLiteral("sheets")].toArray(), QJsonArray{"Лист1"});
    QCOMPARE(got[QStringLiteral("header")].toArray(),
             (QJsonArray{"№ п/п", "Имя", "Код", shownAmount, "Дата", "Время", "Скрытая"}));
    const QJsonArray rows = got[QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), 4);
    // Sorted by amount descending: rows 4, 3, 1, then 2 whose 0 leaves the cell empty.
    QCOMPARE(rows[0].toArray(),
             (QJsonArray{1.0, "Имя 4", 4.0, 42.0, QJsonObject{{"date", QJsonArray{2026, 3, 8, 0, 0, 0}}},
                         QJsonObject{{"date", QJsonArray{2026, 3, 4, 9, 30, 0}}}, "s4"}));
    // The second row is record 3; its empty date must give an empty cell, not some default day.
    QCOMPARE(rows[1].toArray()[4], QJsonValue(QString()));
    // The running number follows the position in the sheet and not the record: the last row has
    // number 4 but id 2.
    QCOMPARE(rows[3].toArray()[0].toDouble(), 4.0);
    QCOMPARE(rows[3].toArray()[2].toDouble(), 2.0);
    QCOMPARE(rows[3].toArray()[3], QJsonValue(QString()));
    grid.Destroy();
}

// openpyxl is used here because this file is an xlsx workbook, while the other scripts read xls
// through xlrd. It counts rows from 1, so ws[3] is the same header row that xlrd calls 2.
static const char *const readXlsx = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({"title": ws["A1"].value, "header": [c.value for c in ws[3]], "max_row": ws.max_row}, ensure_ascii=False))
)";

// Exports straight from a cursor, without a grid and without records. The title, the captions and
// the file format then depend only on the arguments and the chosen file name.
void TestExportToExcel::cursorModeUsesCaptionsByFieldPosition()
{
    DataSession session;
    makeTransfers(session, 0);
    // Opened after ListPer so that a second area is present. The export must find its source by
    // alias, here also written in another case, and a header with the single field x would show
    // that it took the wrong one.
    session.createCursor(QStringLiteral("Other"), Schema{Field::numeric(QStringLiteral("x"), 3)});
    ScriptedPrompter prompter;
    export_to_excel exporter(session, prompter);
    // The start value tells an empty suggestion apart from a PutFile that was never called.
    QString suggested = QStringLiteral("unset");
    exporter.PutFile = [&](const QString &, const QString &name, const QString &) {
        suggested = name;
        return m_dir.filePath(QStringLiteral("cursor.xlsx"));
    };
    // A caption that is not a text gives no title; a caption entry that is not a text gives the field's name.
    QVERIFY(exporter.Export({nullptr, Value(QStringLiteral("listper"))}, Value(5), Value(QStringLiteral("1")),
                            {Value(QStringLiteral("Код")), Value(7), Value(QStringLiteral("Сумма"))}));
    // The caption is the number 5, so there is no title text to build a file name from.
    QCOMPARE(suggested, QString());
    bool noticeShown = false;
    for (const auto &shown : prompter.shown())
        noticeShown |=
            shown.kind == QLatin1String("notice") && shown.text == QStringLiteral("Заполняю таблицу EXCEL...");
    QVERIFY(noticeShown);
    const QJsonObject got =
        remit::test::runPython(QString::fromUtf8(readXlsx), {m_dir.filePath(QStringLiteral("cursor.xlsx"))}).toObject();
    QVERIFY(got[QStringLiteral("title")].isNull());
    // The caption list has three entries for six fields. The first and third are used, the 7 falls
    // back to the field name, and the fields past the end of the list also take their own names.
    QCOMPARE(got[QStringLiteral("header")].toArray(),
             (QJsonArray{"№ п/п", "Код", "name", "Сумма", "day", "stamp", "secret"}));
    // Title row, spacer and header, with nothing below: an empty source still gives a valid
    // workbook.
    QCOMPARE(got[QStringLiteral("max_row")].toInt(), 3);
}

// Reads the running number from column A and the id from column B, starting at index 4, the first
// row below the header and its spacer.
static const char *const readColumnB = R"(
import sys, json, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps({"rows": s.nrows, "a": [s.cell_value(r, 0) for r in range(4, s.nrows)],
                  "b": [s.cell_value(r, 1) for r in range(4, s.nrows)]}))
)";

// Sends many rows through an order and a filter at once, so that a row lost, repeated or swapped
// anywhere along the way shows up in the numbers.
void TestExportToExcel::manyRowsGoInBlocksInOrderAndFilter()
{
    DataSession session;
    WorkArea &area = session.createCursor(QStringLiteral("Big"), Schema{Field::numeric(QStringLiteral("id"), 6)});
    const int n = 2500;
    for (int i = 1; i <= n; ++i)
        area.append(Record{Value(i)});
    // The tag has to exist before setOrder can select it by name. Its key is built with encodeKey
    // from the numeric value.
    area.source().addTag(QStringLiteral("id"), [](const Record &r) { return encodeKey(r.at(0)); });
    area.setOrder(QStringLiteral("id"), WorkArea::Direction::Descending);
    // Every third row is filtered out.
    area.setFilter([](const WorkArea &a) { return int(a.value(0).number()) % 3 != 0; });
    // Moves to the first row under the new order and filter, which is id 2500, since 2500 % 3 = 1.
    area.goTop();
    ScriptedPrompter prompter;
    export_to_excel exporter(session, prompter);
    exporter.PutFile = [&](const QString &, const QString &, const QString &) {
        return m_dir.filePath(QStringLiteral("big.xls"));
    };
    // Neither a grid nor an alias is given, so the export works on the selected area, the cursor
    // created above.
    QVERIFY(exporter.Export({nullptr, Value()}, Value(QStringLiteral("Много")), Value(1)));
    const QJsonObject got =
        remit::test::runPython(QString::fromUtf8(readColumnB), {m_dir.filePath(QStringLiteral("big.xls"))}).toObject();
    // Worked out without the cursor: 2500, 2498, 2497, 2495 and so on. Of the 2500 ids 833 are
    // divisible by 3, which leaves 1667.
    QList<double> expected;
    for (int i = n; i >= 1; --i)
        if (i % 3 != 0)
            expected << i;
    const QJsonArray a = got[QStringLiteral("a")].toArray();
    const QJsonArray b = got[QStringLiteral("b")].toArray();
    // The four rows above the data count too: 4 + 1667 = 1671.
    QCOMPARE(got[QStringLiteral("rows")].toInt(), 4 + int(expected.size()));
    QCOMPARE(b.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The running number has no gaps where the filter skipped a record.
        QCOMPARE(a[i].toDouble(), double(i + 1));
        QCOMPARE(b[i].toDouble(), expected[i]);
    }
}

// Covers two early ends: no source at all, which is reported, and no file chosen, which ends
// without a word.
void TestExportToExcel::stopsEarlyWithoutSourceOrFile()
{
    // A session without any open area, so there is no selected area to fall back on when the alias
    // is not found.
    DataSession empty;
    ScriptedPrompter prompter;
    export_to_excel exporter(empty, prompter);
    bool asked = false;
    exporter.PutFile = [&](const QString &, const QString &, const QString &) {
        asked = true;
        return QString();
    };
    QVERIFY(!exporter.Export({nullptr, Value(QStringLiteral("Nothing"))}, Value(QStringLiteral("T")), Value(0)));
    QCOMPARE(prompter.messages(), QStringList{QStringLiteral("Не найден источник данных!")});
    QCOMPARE(prompter.shown().first().caption, QStringLiteral("ОШИБКА"));
    QCOMPARE(prompter.shown().first().type, 16);
    // The source is looked up before the file is asked for, so the user is not asked to name a
    // file that cannot be filled.
    QVERIFY(!asked);

    DataSession session;
    makeTransfers(session, 1);
    // A prompter of its own, because the first one already holds the error message and the last
    // check expects none.
    ScriptedPrompter quiet;
    export_to_excel cancelled(session, quiet);
    // The copied function still refers to the same asked flag, which is false up to here. It
    // becoming true proves that this second export got as far as asking for a file.
    cancelled.PutFile = exporter.PutFile;
    // The selected area serves when the alias names nothing open.
    QVERIFY(!cancelled.Export({nullptr, Value(QStringLiteral("Nothing"))}, Value(QStringLiteral("T")), Value(0)));
    QVERIFY(asked);
    // An empty file name means the user cancelled: Export returns false but shows neither a
    // message nor a progress notice.
    QVERIFY(quiet.shown().isEmpty());
}

// Shows two kinds of treatment. Slashes and double quotes become spaces, which are neither merged
// nor trimmed, so the quoted letter keeps two spaces before it and one after. The characters in
// the "removed" row vanish, and a caption made only of such characters gives an empty name.
void TestExportToExcel::suggestedFileName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "Приход 1/2"
                           << "Приход 1 2";
    QTest::newRow("removed") << "a\\b:c;d*e?f!g(h)i[j]k"
                             << "abcdefghijk";
    QTest::newRow("quotes") << "Список \"А\""
                            << "Список  А ";
    QTest::newRow("only removed") << "()[]!?"
                                  << "";
    // A name is cut to 127 characters.
    QTest::newRow("long") << QString(200, QLatin1Char('x')) << QString(127, QLatin1Char('x'));
}

void TestExportToExcel::suggestedFileName()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(export_to_excel::suggestedFileName(caption), name);
}

// This main creates an application object before the tests run, unlike the appless one used for
// the rules of the totals row.
QTEST_MAIN(TestExportToExcel)
#include "tst_export_to_excel.moc"
