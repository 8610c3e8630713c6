#pragma once

#include "platform/sheet/cell_address.h"
#include "platform/sheet/cell_range.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace remit::sheet {

struct SheetData;

enum class ChartKind { Column, Bar, Line, Pie, Area, Scatter };

enum class HeaderPart { Header, Footer };
enum class HeaderPos { Left, Center, Right };

// One worksheet. Rows and columns count from 1. Heights and widths are in points.
class Worksheet {
public:
    explicit Worksheet(std::shared_ptr<SheetData> data) : d(std::move(data)) {}

    QString name() const;
    void setName(const QString &name);
    int index() const; // position in its workbook, from 1

    CellRange range(const QString &a1) const; // throws SheetError on a bad address
    CellRange range(const CellRect &rect) const;
    CellRange cell(int row, int column) const { return range(CellRect{row, column, 1, 1}); }
    // From the first to the last used cell; A1 alone on an empty sheet.
    CellRect usedRect() const;

    // --- rows and columns
    void insertRows(int row, int count);
    void deleteRows(int row, int count);
    void insertColumns(int column, int count);
    void deleteColumns(int column, int count);
    // Empty cells inserted in `rect`, the cells there and to the right moving right (within
    // those rows only).
    void insertCellsShiftRight(const CellRect &rect);
    void setRowHeight(int row, int count, double points);
    double rowHeight(int row) const;
    void setColumnWidth(int column, int count, double points);
    double columnWidth(int column) const;
    void autofitColumns(int column, int count);
    void autofitRows(int row, int count);
    void setColumnsHidden(int column, int count, bool hidden);
    bool isColumnHidden(int column) const;
    void setRowsHidden(int row, int count, bool hidden);
    bool isRowHidden(int row) const;
    void setPageBreakBefore(int row);

    // --- copies within the sheet: contents, formats, merges and comments
    void copy(const CellRect &source, int row, int column);
    // Puts `source` `times` times one under another from `row`: copies that double, so n
    // copies take about log2(n) calls.
    void repeatRows(const CellRect &source, int row, int times);
    // The formats (and merges) of `source` onto the rows of `target`, repeated down them, as
    // wide as `source`, from target's first column; the contents and comments of the target stay.
    void copyFormats(const CellRect &source, const CellRect &target);

    // --- outline, sort, filter, view
    void groupRows(int row, int count);
    void groupColumns(int column, int count);
    void clearOutline();
    // Shows the outline down to `level` (1 shows only the top level).
    void showOutlineLevel(int level, bool rows = true);
    // Sorts the rows of `rect` by the values of sheet column `keyColumn`.
    void sort(const CellRect &rect, int keyColumn, bool ascending, bool hasHeader = false);
    // Autofilter buttons on the first row of `rect`; one per sheet.
    void setAutoFilter(const CellRect &rect);
    bool hasAutoFilter() const;
    // Freezes the rows above `row` and the columns left of `column`. The office does this only in
    // a window it shows, so in a hidden build it throws SheetError.
    void freezePanes(int row, int column);

    // --- comments, shapes, pictures, charts
    void setComment(int row, int column, const QString &text);
    QString comment(int row, int column) const; // empty when the cell has none
    void removeComment(int row, int column);
    int commentCount() const;
    // Drawing objects that hold text (text boxes, auto shapes), in drawing order.
    int shapeCount() const;
    bool shapeHasText(int index) const; // index from 0
    QString shapeText(int index) const;
    void setShapeText(int index, const QString &text);
    // A text box over the cells of `rect`.
    void addTextBox(const QString &text, const CellRect &rect);
    // A picture file sized to the cell block `rect`, moving and sizing with its cells.
    void addPicture(const QString &file, const CellRect &rect);
    int pictureCount() const;
    // A chart of `data` (first row: series names; first column: category labels when
    // `labelsInFirstColumn`) placed over the cells of `place`.
    void addChart(const QString &name, ChartKind kind, const CellRect &data, bool labelsInFirstColumn,
                  const QString &title, const CellRect &place);
    QStringList chartNames() const;

    // --- page setup
    void setLandscape(bool landscape);
    bool isLandscape() const;
    QString headerText(HeaderPart part, HeaderPos pos) const;
    void setHeaderText(HeaderPart part, HeaderPos pos, const QString &text);
    // Rows repeated at the top of every printed page; 0 for none.
    void setPrintTitleRows(int first, int last);
    std::pair<int, int> printTitleRows() const;

    // --- protection; empty password for none
    void protect(const QString &password);
    void unprotect(const QString &password);
    bool isProtected() const;

private:
    friend class Workbook;
    std::shared_ptr<SheetData> d;
};

} // namespace remit::sheet
