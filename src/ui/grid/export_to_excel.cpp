/*
 * Writes the records of a grid or a work area to a spreadsheet file with a title, a header row and
 * numbered data rows. Export settles the source and the file name first, so a missing source or a
 * cancelled choice ends it before the spreadsheet application is started. It then fills one sheet
 * in blocks, noting which columns hold dates, and applies formats, widths and hidden columns once
 * the data is in place. Saving comes last.
 */
#include "ui/grid/export_to_excel.h"

#include "core/app/prompter.h"
#include "platform/sheet/application.h"
#include "platform/sheet/sheet_error.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/worksheet.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/work_area.h"
#include "ui/grid/smart_grid.h"

#include <QFileDialog>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace remit {

namespace {

using namespace remit::sheet;

const QString errorCaption = QStringLiteral("ОШИБКА");
constexpr int okStop = 0 + 16;
// The title goes to row 1 and the header to row 3, so rows 2 and 4 stay empty.
constexpr int firstDataRow = 5;
constexpr int headerRow = 3;
constexpr int fittedColumns = 52; // A to AZ
constexpr int blockRows = 1000;

QString defaultPutFile(const QString &prompt, const QString &name, const QString &extension)
{
    // The name "Report" with extension "XLS" is offered as "Report.xls" under the filter "*.xls".
    // The dialog returns an empty string when it is cancelled.
    const QString ext = extension.toLower();
    return QFileDialog::getSaveFileName(nullptr, prompt, name.isEmpty() ? QString() : name + QLatin1Char('.') + ext,
                                        QStringLiteral("*.%1").arg(ext));
}

// How a value goes into its cell; `kind` records what the column holds, for its number format.
enum class Kind { Other, Date, DateTime };

QVariant cellOf(const Value &v, Kind &kind)
{
    // A null value leaves the cell empty. `kind` is changed only for a valid date or date-time, so
    // the caller must preset it to Other.
    if (v.isNull())
        return {};
    switch (v.type()) {
    case Value::Type::Number:
    case Value::Type::Currency: {
        const double n = v.number();
        // Zero is written as an empty text, so a column of 5, 0, 7 shows a blank in the middle.
        return n == 0 ? QVariant(QString()) : QVariant(n);
    }
    case Value::Type::Char:
    case Value::Type::Memo: return v.text().trimmed();
    case Value::Type::Date:
        // A real date under a day.month.year format, so that no reader can swap day and month.
        if (!v.date().isValid())
            return QString();
        kind = Kind::Date;
        return v.date();
    case Value::Type::DateTime:
        if (!v.dateTime().isValid())
            return QString();
        kind = Kind::DateTime;
        return v.dateTime();
    case Value::Type::Logical: return v.logical() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Value::Type::Binary: return {};
    }
    return {};
}

// The grid column at a display position, if any.
const SColumn *columnAt(smart_grid &grid, int position)
{
    // Display positions count from 1, as the caller does. The result is null when no column has
    // this position, and callers must allow for that.
    for (int i = 0; i < grid.ColumnCount(); ++i)
        if (grid.column(i).ColumnOrder == position)
            return &grid.column(i);
    return nullptr;
}

struct NoticeGuard {
    Prompter &prompter;
    // The destructor takes the notice down on whichever way Export is left, an early return or an
    // exception included.
    ~NoticeGuard() { prompter.clearNotice(); }
};

} // namespace

export_to_excel::export_to_excel(DataSession &session, Prompter &prompter)
    : PutFile(defaultPutFile), m_session(session), m_prompter(prompter)
{}

QString export_to_excel::suggestedFileName(const QString &caption)
{
    QString name = caption;
    // A slash becomes a space to keep the words apart, while the characters in the list below
    // simply vanish: "Report 01/02 (A)" becomes "Report 01 02 A".
    name.replace(QLatin1Char('/'), QLatin1Char(' '));
    for (QChar c : QStringLiteral("\\:;*?!()[]"))
        name.remove(c);
    name.replace(QLatin1Char('"'), QLatin1Char(' '));
    return name.left(127);
}

bool export_to_excel::Export(const Source &loSource, const Value &lcCaption, const Value &lnModeView,
                             const std::vector<Value> &laCaption)
{
    // 1. The source.
    smart_grid *grid = nullptr;
    WorkArea *area = nullptr;
    // A grid counts only if it names a record source and has a work area. Otherwise the alias is
    // tried, and an alias that is not open in the session falls through to the selected area.
    if (loSource.grid && !loSource.grid->RecordSource().isEmpty() && loSource.grid->area()) {
        grid = loSource.grid;
        area = grid->area();
    } else if (loSource.alias.isText() && m_session.find(loSource.alias.text().trimmed())) {
        area = m_session.find(loSource.alias.text().trimmed());
    } else {
        area = m_session.selected();
    }
    if (!area) {
        m_prompter.message(QStringLiteral("Не найден источник данных!"), okStop, errorCaption);
        return false;
    }

    // 2. The file.
    const QString caption = lcCaption.isText() ? lcCaption.text() : QString();
    QString file = PutFile
        ? PutFile(QStringLiteral("Выбор файла для экспорта данных"), suggestedFileName(caption), QStringLiteral("XLS"))
        : QString();
    // A cancelled choice is not an error, so Export answers false without a message. An unset
    // PutFile ends the same way.
    if (file.trimmed().isEmpty())
        return false;
    // "report" becomes "report.xls", while a suffix the user typed is kept and goes on to formatOf
    // at the save.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xls");

    // 3. The spreadsheet application.
    NoticeGuard notice{m_prompter};
    m_prompter.showNotice(QStringLiteral("Создаю объект класса EXCEL..."));
    // The optional lets the application be constructed inside the try block and still live until
    // the end of Export. Only its construction is covered by the catch; exceptions from later
    // steps pass to the caller.
    std::optional<Application> app;
    try {
        app.emplace();
    } catch (const SheetError &) {
        m_prompter.message(QStringLiteral("Ошибка создания объекта класса EXCEL"), okStop, errorCaption);
        m_prompter.clearNotice();
        m_prompter.message(QStringLiteral("Не могу открыть приложение EXCEL"), okStop, errorCaption);
        return false;
    }

    // 4. One sheet named "Лист1".
    m_prompter.showNotice(QStringLiteral("Формирую рабочий лист EXCEL..."));
    Workbook book = app->addWorkbook();
    // Sheets are numbered from 1 and removed from the last one down, so sheet 1 is the one that
    // remains.
    while (book.sheetCount() > 1)
        book.removeSheet(book.sheet(book.sheetCount()));
    Worksheet sheet = book.sheet(1);
    sheet.setName(QStringLiteral("Лист1"));

    // 5, 6. The header row.
    const int columns = grid ? grid->ColumnCount() : area->schema().count();
    m_prompter.showNotice(QStringLiteral("Формирую заголовки столбцов таблицы EXCEL..."));
    // The extra slot makes the index equal to the display position, and slot 0 stays unused. In
    // the sheet the data of position j stands in column j + 1, because column 1 holds the running
    // number.
    std::vector<const SColumn *> byPosition(size_t(columns) + 1, nullptr);
    QVariantList header{QStringLiteral("№ п/п")};
    for (int i = 1; i <= columns; ++i) {
        if (grid) {
            byPosition[size_t(i)] = columnAt(*grid, i);
            header << (byPosition[size_t(i)] ? QVariant(byPosition[size_t(i)]->SHeader1.Caption) : QVariant());
        } else {
            // Captions count from 0 and fields here from 1, so field 1 takes laCaption[0]. A
            // caption that is absent or not a text gives way to the field's name.
            const size_t at = size_t(i - 1);
            header << (at < laCaption.size() && laCaption[at].isText() ? laCaption[at].text()
                                                                       : area->schema().at(i - 1).name);
        }
    }
    // The rectangle is given as first row, first column, rows and columns: with 4 columns it
    // covers A3 to E3.
    CellRange headerCells = sheet.range(CellRect{headerRow, 1, 1, columns + 1});
    headerCells.setValues({header});
    headerCells.setAlignment(HAlign::Center, VAlign::Standard);
    headerCells.setWrap(false);
    headerCells.setShrinkToFit(false);
    Font headerFont;
    headerFont.bold = true;
    headerFont.size = 12;
    headerCells.setFont(headerFont);

    // 7, 8. The rows, in the source's present order and filter; the record pointer never moves.
    const std::vector<qint64> recnos = area->visibleRecnos();
    const bool withWindow = lnModeView.isNumeric() && lnModeView.number() > 0;
    std::unique_ptr<Progress> progress;
    if (withWindow)
        progress = m_prompter.progress(QStringLiteral("Заполняю таблицу EXCEL..."), qint64(recnos.size()), false);
    else
        m_prompter.showNotice(QStringLiteral("Заполняю таблицу EXCEL..."));

    // 10. In blocks, never cell by cell.
    std::vector<Kind> kinds(size_t(columns) + 1, Kind::Other);
    Block block;
    int blockStart = firstDataRow;
    qint64 number = 0;
    auto flush = [&] {
        // The last call finds nothing left when there are no records or their number is an exact
        // multiple of the block size.
        if (block.isEmpty())
            return;
        sheet.range(CellRect{blockStart, 1, int(block.size()), columns + 1}).setValues(block);
        // The next block starts right below this one: 2500 records go out as 1000, 1000 and 500
        // rows starting at sheet rows 5, 1005 and 2005.
        blockStart += int(block.size());
        block.clear();
    };
    for (const qint64 recno : recnos) {
        QVariantList row;
        row.reserve(columns + 1);
        row << double(++number);
        for (int j = 1; j <= columns; ++j) {
            Value v;
            if (grid) {
                if (const SColumn *column = byPosition[size_t(j)])
                    v = grid->columnValue(recno, *column);
                else
                    v = Value(QString());
            } else {
                try {
                    v = area->source().value(recno, j - 1);
                } catch (const std::exception &) {
                    // A field that cannot be read becomes an empty text, and the export goes on
                    // with the next field.
                    v = Value(QString());
                }
            }
            Kind kind = Kind::Other;
            row << cellOf(v, kind);
            // One valid date is enough to mark the whole column, and empty dates do not unmark it.
            // If a column mixes dates and date-times, the last one met decides its format.
            if (kind != Kind::Other)
                kinds[size_t(j)] = kind;
        }
        block << row;
        if (block.size() >= blockRows)
            flush();
        if (progress)
            progress->setValue(number);
    }
    flush();
    const int rows = int(recnos.size());
    // Without records there is no data range to format, and the file is saved with its headers
    // alone.
    if (rows > 0) {
        for (int j = 1; j <= columns; ++j) {
            if (kinds[size_t(j)] == Kind::Other)
                continue;
            sheet.range(CellRect{firstDataRow, j + 1, rows, 1})
                .setNumberFormat(kinds[size_t(j)] == Kind::Date ? QStringLiteral("DD.MM.YYYY")
                                                                : QStringLiteral("DD.MM.YYYY HH:MM"));
        }
    }

    // 11. The progress window goes.
    progress.reset();
    // This takes down the notice shown when no progress window was asked for.
    m_prompter.clearNotice();

    // 12. Fit A to AZ, then the title (so that it does not widen column A).
    sheet.autofitColumns(1, fittedColumns);
    if (!caption.isEmpty()) {
        CellRange title = sheet.cell(1, 1);
        title.setValue(caption);
        Font titleFont;
        titleFont.bold = true;
        titleFont.size = 14;
        title.setFont(titleFont);
    }

    // 13. Hidden and zero-width grid columns are hidden in the sheet too; their data stays.
    if (grid) {
        for (int j = 1; j <= columns; ++j) {
            // Grid position 3 is column 4 of the sheet, hence the shift by one below. A plain work
            // area has no such display settings, so all its fields stay visible.
            const SColumn *column = byPosition[size_t(j)];
            if (column && (!column->Visible || column->Width <= 0))
                sheet.setColumnsHidden(j + 1, 1, true);
        }
    }

    // 15. Save (an existing file is replaced) and quit.
    book.saveAs(file, Workbook::formatOf(file));
    // The application quits after the save, since the workbook was opened in it. Export answers
    // true only once saveAs has returned without an exception.
    app->quit();
    return true;
}

} // namespace remit
