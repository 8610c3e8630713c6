/*
 * Turns operations on one sheet into UNO calls on the XSpreadsheet in SheetData and, for styles,
 * shapes, filters and views, on the document of the book behind it. Rows and columns count from 1
 * in the public methods and from 0 in the office, while shape indexes count from 0 in both;
 * lengths are points outside and hundredths of a millimetre inside. The helpers in the unnamed
 * namespace do these conversions and find the UNO objects, and they throw raw UNO exceptions. The
 * public methods call them within unoCall, which makes a SheetError of such an exception.
 */
#include "platform/sheet/worksheet.h"

#include "platform/sheet/office.h"
#include "platform/sheet/sheet_data.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XDatabaseRange.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSheetOutline.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/sheet/XViewFreezable.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/TableOrientation.hpp>
#include <com/sun/star/table/TableSortField.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <com/sun/star/util/XSortable.hpp>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace remit::sheet {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// 72 points are one inch, or 2540 hundredths of a millimetre. The result is rounded to the nearest
// unit: 12 points are 423.33 and become 423.
sal_Int32 hmm(double points)
{
    return sal_Int32(std::lround(points * 2540.0 / 72.0));
}

// The way back from hmm, without rounding. Since hmm rounds, a length set as 12 points reads back
// as about 11.99, so compare with a tolerance.
double points(sal_Int32 hundredthsMm)
{
    return hundredthsMm * 72.0 / 2540.0;
}

// Row 5, column 3 becomes Row 4, Column 2. The address also carries the sheet's index, looked up
// on each call, so it should not be kept while sheets are moved.
css::table::CellAddress cellAddress(const SheetData &d, int row, int column)
{
    css::table::CellAddress a;
    a.Sheet = sheetIndex(d);
    a.Column = column - 1;
    a.Row = row - 1;
    return a;
}

// A block one column wide is enough, because getRows yields whole rows. A property set on the
// returned collection applies to all `count` rows at once.
Reference<css::beans::XPropertySet> rowsOf(const SheetData &d, int row, int count)
{
    auto range = officeRange(d, CellRect{row, 1, count, 1});
    return Reference<css::beans::XPropertySet>(
        Reference<css::table::XColumnRowRange>(range, UNO_QUERY_THROW)->getRows(), UNO_QUERY_THROW);
}

// The counterpart of rowsOf: a block one row high reaches the whole columns, and a property set on
// the result applies to all of them.
Reference<css::beans::XPropertySet> columnsOf(const SheetData &d, int column, int count)
{
    auto range = officeRange(d, CellRect{1, column, 1, count});
    return Reference<css::beans::XPropertySet>(
        Reference<css::table::XColumnRowRange>(range, UNO_QUERY_THROW)->getColumns(), UNO_QUERY_THROW);
}

// Header, footer and orientation belong to a page style, not to the sheet. Sheets that name the
// same style share it, so a change made through the result shows on them too.
Reference<css::beans::XPropertySet> pageStyle(const SheetData &d)
{
    OUString name;
    // The sheet's property holds only the style's name; the style itself is looked up under that
    // name in the document's style families.
    Reference<css::beans::XPropertySet>(d.sheet, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= name;
    auto families = Reference<css::style::XStyleFamiliesSupplier>(d.book->doc, UNO_QUERY_THROW)->getStyleFamilies();
    Reference<css::container::XNameAccess> pages(families->getByName("PageStyles"), UNO_QUERY_THROW);
    return Reference<css::beans::XPropertySet>(pages->getByName(name), UNO_QUERY_THROW);
}

// Falls back to 0, which is black, when the style or its colour can't be read, so that a missing
// style does not stop a header from being written.
sal_Int32 defaultTextColor(const SheetData &d)
{
    sal_Int32 color = 0;
    try {
        auto families = Reference<css::style::XStyleFamiliesSupplier>(d.book->doc, UNO_QUERY_THROW)->getStyleFamilies();
        Reference<css::container::XNameAccess> cells(families->getByName("CellStyles"), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet>(cells->getByName("Default"), UNO_QUERY_THROW)
            ->getPropertyValue("CharColor") >>= color;
    } catch (const css::uno::Exception &) {
        color = 0;
    }
    // The automatic colour reads as -1: black on paper.
    return color < 0 ? 0 : color;
}

// The cells inside `rect` that hold a comment, found in one query.
std::vector<std::pair<int, int>> commentsIn(const SheetData &d, const CellRect &rect)
{
    std::vector<std::pair<int, int>> found;
    auto ranges = Reference<css::sheet::XCellRangesQuery>(officeRange(d, rect), UNO_QUERY_THROW)
                      ->queryContentCells(css::sheet::CellFlags::ANNOTATION);
    // A returned address can span several cells, so each is unrolled into single ones. Its end row
    // and column are inclusive, and the pairs are (row, column) counted from 1.
    for (const auto &a : Reference<css::sheet::XSheetCellRangeContainer>(ranges, UNO_QUERY_THROW)->getRangeAddresses())
        for (sal_Int32 r = a.StartRow; r <= a.EndRow; ++r)
            for (sal_Int32 c = a.StartColumn; c <= a.EndColumn; ++c)
                found.emplace_back(r + 1, c + 1);
    return found;
}

// `source` `times` times one under another from (row, column), each copy doubling the last.
void repeatAt(const SheetData &d, const CellRect &source, int row, int column, int times)
{
    // The first copy comes from `source`; the later ones are read from the rows already filled.
    // For five times, `done` goes 1, 2, 4, 5: four calls to the office instead of five. One copy
    // is made whatever `times` says, so callers check that it is at least 1.
    Reference<css::sheet::XCellRangeMovement> move(d.sheet, UNO_QUERY_THROW);
    move->copyRange(cellAddress(d, row, column), officeAddress(d, source));
    int done = 1;
    while (done < times) {
        // Capped by what is left, so that the last step does not run past the end: with 4 of 5
        // done, only 1 is copied.
        const int n = qMin(done, times - done);
        const CellRect block{row, column, n * source.rows, source.columns};
        move->copyRange(cellAddress(d, row + done * source.rows, column), officeAddress(d, block));
        done += n;
    }
}

// The flag limits the clearing to comments; values, formulas and formats stay.
void clearComments(const SheetData &d, const CellRect &rect)
{
    Reference<css::sheet::XSheetOperation>(officeRange(d, rect), UNO_QUERY_THROW)
        ->clearContents(css::sheet::CellFlags::ANNOTATION);
}

// A page style keeps separate contents for left and right pages, each under a property name of its
// own.
OUString contentProperty(HeaderPart part, bool left)
{
    if (part == HeaderPart::Header)
        return left ? OUString("LeftPageHeaderContent") : OUString("RightPageHeaderContent");
    return left ? OUString("LeftPageFooterContent") : OUString("RightPageFooterContent");
}

// The text returned is part of `content`. Changing it reaches the page style only once `content`
// is set as the property again, as setHeaderText does.
Reference<css::text::XText> partText(const Reference<css::sheet::XHeaderFooterContent> &content, HeaderPos pos)
{
    return pos == HeaderPos::Left  ? content->getLeftText()
        : pos == HeaderPos::Center ? content->getCenterText()
                                   : content->getRightText();
}

// The document has one draw page per sheet, in sheet order, so the sheet's index picks its page.
Reference<css::container::XIndexAccess> drawPage(const SheetData &d)
{
    d.book->requireOpen();
    auto pages = Reference<css::drawing::XDrawPagesSupplier>(d.book->doc, UNO_QUERY_THROW)->getDrawPages();
    return Reference<css::container::XIndexAccess>(pages->getByIndex(sheetIndex(d)), UNO_QUERY_THROW);
}

// Tells apart only the three types the callers ask about and calls anything else a plain Shape. A
// reference that is empty or offers no service info gives an empty string.
OUString shapeType(const Reference<css::drawing::XShape> &shape)
{
    Reference<css::lang::XServiceInfo> info(shape, UNO_QUERY);
    if (!info.is())
        return OUString();
    for (const char *type : {"com.sun.star.drawing.GraphicObjectShape", "com.sun.star.drawing.OLE2Shape",
                             "com.sun.star.drawing.ControlShape"})
        if (info->supportsService(OUString::createFromAscii(type)))
            return OUString::createFromAscii(type);
    return OUString("com.sun.star.drawing.Shape");
}

// Pictures, embedded objects and form controls are ruled out by type first, whatever interfaces
// they offer. Of the rest, those with an XText count as text shapes.
bool isTextShape(const Reference<css::drawing::XShape> &shape)
{
    const OUString type = shapeType(shape);
    if (type.endsWith("GraphicObjectShape") || type.endsWith("OLE2Shape") || type.endsWith("ControlShape"))
        return false;
    return Reference<css::text::XText>(shape, UNO_QUERY).is();
}

// Indexes count from 0 here, unlike rows, columns and sheets. The range check gives a message with
// the index instead of the office's own.
Reference<css::drawing::XShape> shapeAt(const SheetData &d, int index)
{
    auto page = drawPage(d);
    if (index < 0 || index >= page->getCount())
        throw SheetError(QStringLiteral("shape: no shape %1").arg(index));
    return Reference<css::drawing::XShape>(page->getByIndex(index), UNO_QUERY_THROW);
}

// Where a block of cells lies on the drawing page.
css::awt::Rectangle cellArea(const SheetData &d, const CellRect &rect)
{
    // Both properties are in hundredths of a millimetre, the unit shapes and charts are placed in,
    // so the result needs no conversion.
    Reference<css::beans::XPropertySet> p(officeRange(d, rect), UNO_QUERY_THROW);
    css::awt::Point pos;
    css::awt::Size size;
    p->getPropertyValue("Position") >>= pos;
    p->getPropertyValue("Size") >>= size;
    return css::awt::Rectangle(pos.X, pos.Y, size.Width, size.Height);
}

// Column and Bar share one diagram service; addChart tells them apart afterwards with the
// "Vertical" property.
const char *diagramService(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Line: return "com.sun.star.chart.LineDiagram";
    case ChartKind::Pie: return "com.sun.star.chart.PieDiagram";
    case ChartKind::Area: return "com.sun.star.chart.AreaDiagram";
    case ChartKind::Scatter: return "com.sun.star.chart.XYDiagram";
    case ChartKind::Column:
    case ChartKind::Bar: break;
    }
    return "com.sun.star.chart.BarDiagram";
}

} // namespace

// Asked of the office on each call, so a handle reports the new name after a rename.
QString Worksheet::name() const
{
    return unoCall("name", [&] {
        d->book->requireOpen();
        return fromOU(Reference<css::container::XNamed>(d->sheet, UNO_QUERY_THROW)->getName());
    });
}

void Worksheet::setName(const QString &name)
{
    unoCall("setName", [&] {
        d->book->requireOpen();
        Reference<css::container::XNamed>(d->sheet, UNO_QUERY_THROW)->setName(toOU(name));
    });
}

int Worksheet::index() const
{
    return unoCall("index", [&] { return int(sheetIndex(*d)) + 1; });
}

// Text that is no cell address is refused before the office is involved; the rest is left to the
// overload below.
CellRange Worksheet::range(const QString &a1) const
{
    CellRect rect;
    if (!parseA1(a1, rect))
        throw SheetError(QStringLiteral("range: %1 is not a cell address").arg(a1));
    return range(rect);
}

// The range data holds on to the sheet data, which holds on to the book, so a CellRange keeps its
// document alive on its own.
CellRange Worksheet::range(const CellRect &rect) const
{
    return unoCall("range", [&] {
        auto data = std::make_shared<RangeData>();
        data->sheet = d;
        data->rect = rect;
        data->range = officeRange(*d, rect);
        return CellRange(data);
    });
}

CellRect Worksheet::usedRect() const
{
    return unoCall("usedRect", [&] {
        d->book->requireOpen();
        auto cursor = d->sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        used->gotoStartOfUsedArea(false);
        // The first move only places the cursor; true here extends it to the end, so that it spans
        // the whole used area. If that is B3:D10, the office reports rows 2 to 9 and columns 1 to
        // 3, and the result is row 3, column 2, 8 rows, 3 columns.
        used->gotoEndOfUsedArea(true);
        const auto a = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        return CellRect{a.StartRow + 1, a.StartColumn + 1, a.EndRow - a.StartRow + 1, a.EndColumn - a.StartColumn + 1};
    });
}

// The new rows go in front of `row`, which moves down by `count`. A count below 1 does nothing and
// is no error.
void Worksheet::insertRows(int row, int count)
{
    if (count < 1)
        return;
    unoCall("insertRows", [&] {
        d->book->requireOpen();
        Reference<css::table::XColumnRowRange>(d->sheet, UNO_QUERY_THROW)->getRows()->insertByIndex(row - 1, count);
    });
}

// Removes `count` whole rows starting with `row` itself; what lies below moves up. As with
// insertRows, a count below 1 is ignored.
void Worksheet::deleteRows(int row, int count)
{
    if (count < 1)
        return;
    unoCall("deleteRows", [&] {
        d->book->requireOpen();
        Reference<css::table::XColumnRowRange>(d->sheet, UNO_QUERY_THROW)->getRows()->removeByIndex(row - 1, count);
    });
}

// The new columns go in front of `column`, which moves right by `count`.
void Worksheet::insertColumns(int column, int count)
{
    if (count < 1)
        return;
    unoCall("insertColumns", [&] {
        d->book->requireOpen();
        Reference<css::table::XColumnRowRange>(d->sheet, UNO_QUERY_THROW)
            ->getColumns()
            ->insertByIndex(column - 1, count);
    });
}

// Removes whole columns from `column` on, and those to the right close the gap.
void Worksheet::deleteColumns(int column, int count)
{
    if (count < 1)
        return;
    unoCall("deleteColumns", [&] {
        d->book->requireOpen();
        Reference<css::table::XColumnRowRange>(d->sheet, UNO_QUERY_THROW)
            ->getColumns()
            ->removeByIndex(column - 1, count);
    });
}

// Only the rows of `rect` are affected: its cells and those to their right move by the width of
// `rect`, while other rows stay where they are.
void Worksheet::insertCellsShiftRight(const CellRect &rect)
{
    unoCall("insertCellsShiftRight", [&] {
        Reference<css::sheet::XCellRangeMovement>(d->sheet, UNO_QUERY_THROW)
            ->insertCells(officeAddress(*d, rect), css::sheet::CellInsertMode_RIGHT);
    });
}

// One call sets the same height for all `count` rows; `pts` is the height of each, not their sum.
void Worksheet::setRowHeight(int row, int count, double pts)
{
    unoCall("setRowHeight", [&] { rowsOf(*d, row, count)->setPropertyValue("Height", Any(hmm(pts))); });
}

double Worksheet::rowHeight(int row) const
{
    return unoCall("rowHeight", [&] {
        // Extracting from an Any leaves the variable alone when the type does not fit, so an
        // unreadable height comes out as 0.
        sal_Int32 h = 0;
        rowsOf(*d, row, 1)->getPropertyValue("Height") >>= h;
        return points(h);
    });
}

void Worksheet::setColumnWidth(int column, int count, double pts)
{
    unoCall("setColumnWidth", [&] { columnsOf(*d, column, count)->setPropertyValue("Width", Any(hmm(pts))); });
}

double Worksheet::columnWidth(int column) const
{
    return unoCall("columnWidth", [&] {
        sal_Int32 w = 0;
        columnsOf(*d, column, 1)->getPropertyValue("Width") >>= w;
        return points(w);
    });
}

void Worksheet::autofitColumns(int column, int count)
{
    // The office shows a hidden column again when it fits it; a fit leaves hidden columns alone,
    // so the visible ones are fitted run by run.
    unoCall("autofitColumns", [&] {
        // For columns 3 to 7 with only column 5 hidden, the loop finds the runs 0 to 1 and 3 to 4,
        // and fits columns 3 and 4, then 6 and 7.
        auto range = officeRange(*d, CellRect{1, column, 1, count});
        Reference<css::container::XIndexAccess> columns(
            Reference<css::table::XColumnRowRange>(range, UNO_QUERY_THROW)->getColumns(), UNO_QUERY_THROW);
        int runStart = -1;
        // Goes one step past the last column, where `visible` stays false, so that a run reaching
        // the end is closed and fitted as well.
        for (int i = 0; i <= count; ++i) {
            bool visible = false;
            if (i < count)
                Reference<css::beans::XPropertySet>(columns->getByIndex(i), UNO_QUERY_THROW)
                    ->getPropertyValue("IsVisible") >>= visible;
            if (visible && runStart < 0)
                runStart = i;
            if (!visible && runStart >= 0) {
                // `runStart` and `i` count from 0 within the block, so the run begins at `column`
                // + `runStart`. Column `i` is the one that ended it and is left out.
                columnsOf(*d, column + runStart, i - runStart)->setPropertyValue("OptimalWidth", Any(true));
                runStart = -1;
            }
        }
    });
}

void Worksheet::autofitRows(int row, int count)
{
    unoCall("autofitRows", [&] { rowsOf(*d, row, count)->setPropertyValue("OptimalHeight", Any(true)); });
}

// The office keeps visibility, the opposite of `hidden`, hence the negation here and in the
// methods that read it back.
void Worksheet::setColumnsHidden(int column, int count, bool hidden)
{
    unoCall("setColumnsHidden", [&] { columnsOf(*d, column, count)->setPropertyValue("IsVisible", Any(!hidden)); });
}

bool Worksheet::isColumnHidden(int column) const
{
    return unoCall("isColumnHidden", [&] {
        // Starts as true, so a column whose state can't be read counts as shown.
        bool visible = true;
        columnsOf(*d, column, 1)->getPropertyValue("IsVisible") >>= visible;
        return !visible;
    });
}

void Worksheet::setRowsHidden(int row, int count, bool hidden)
{
    unoCall("setRowsHidden", [&] { rowsOf(*d, row, count)->setPropertyValue("IsVisible", Any(!hidden)); });
}

bool Worksheet::isRowHidden(int row) const
{
    return unoCall("isRowHidden", [&] {
        bool visible = true;
        rowsOf(*d, row, 1)->getPropertyValue("IsVisible") >>= visible;
        return !visible;
    });
}

// The break goes above `row`, which becomes the first row of a new page.
void Worksheet::setPageBreakBefore(int row)
{
    unoCall("setPageBreakBefore", [&] { rowsOf(*d, row, 1)->setPropertyValue("IsStartOfNewPage", Any(true)); });
}

// Pastes over whatever is at the target, with contents, formats and comments, and moves no cells
// aside. (row, column) is the top left corner, and the size is that of `source`.
void Worksheet::copy(const CellRect &source, int row, int column)
{
    unoCall("copy", [&] {
        Reference<css::sheet::XCellRangeMovement>(d->sheet, UNO_QUERY_THROW)
            ->copyRange(cellAddress(*d, row, column), officeAddress(*d, source));
    });
}

// The copies stay in the source's own columns. A source of 2 rows repeated 3 times from row 10
// fills rows 10 to 15.
void Worksheet::repeatRows(const CellRect &source, int row, int times)
{
    if (times < 1)
        return;
    unoCall("repeatRows", [&] { repeatAt(*d, source, row, source.column, times); });
}

// The office copies contents and formats together, so the target's contents and comments are
// saved, the source is copied over them, and then they are restored. The order matters: everything
// must be read before the first copy, and comments are put back last. `source` must have at least
// one row, since its height is a divisor.
void Worksheet::copyFormats(const CellRect &source, const CellRect &target)
{
    unoCall("copyFormats", [&] {
        // The width comes from `source`; only the position and height of `target` are used.
        const CellRect area{target.row, target.column, target.rows, source.columns};
        auto range = officeRange(*d, area);
        // The target's contents go aside, the source band is repeated over it, and the contents
        // come back: values in one block, formulas column by column where there are any.
        const auto data = Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
        // Formulas are recognised below by their leading "=", and other cells come back here
        // without one. `data` holds just the results of formulas, so both arrays are needed for a
        // full restore.
        const auto formulas = Reference<css::sheet::XCellRangeFormula>(range, UNO_QUERY_THROW)->getFormulaArray();
        // Formats only: comments the copy brings along go again, and those the target had (which
        // the copy drops) come back.
        const bool sourceHasComments = !commentsIn(*d, source).empty();
        const auto targetComments = commentsIn(*d, area);
        // Runs parallel to `targetComments`: entry i is the text of the comment at position i. The
        // texts are fetched now because the copy replaces the comments.
        std::vector<QString> targetTexts;
        for (const auto &[r, c] : targetComments)
            targetTexts.push_back(comment(r, c));
        // A target of 7 rows and a source of 3 give two whole copies and a rest of 1: rows 1 to 6
        // come from repeatAt, and row 7 gets the source's first row.
        const int whole = target.rows / source.rows;
        if (whole > 0)
            repeatAt(*d, source, target.row, target.column, whole);
        const int rest = target.rows - whole * source.rows;
        if (rest > 0)
            copy(CellRect{source.row, source.column, rest, source.columns}, target.row + whole * source.rows,
                 target.column);
        // This puts plain results into the formula cells too, so it has to come before the
        // formulas, which then replace them.
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        // Formulas go back run by run down each column, so that no value cell is read again as input.
        for (int c = 0; c < source.columns; ++c) {
            // `r` counts from 0 within the block. In a column holding =A1, =A2, 5, =A4, the runs
            // are rows 0 to 1 and row 3, and the 5 is skipped.
            sal_Int32 r = 0;
            while (r < formulas.getLength()) {
                if (!formulas[r][c].startsWith("=")) {
                    ++r;
                    continue;
                }
                const sal_Int32 first = r;
                while (r < formulas.getLength() && formulas[r][c].startsWith("="))
                    ++r;
                // setFormulaArray needs an array of exactly the range's size: here one inner
                // sequence per row, each holding a single cell.
                Sequence<Sequence<OUString>> run(r - first);
                for (sal_Int32 i = first; i < r; ++i)
                    run.getArray()[i - first] = Sequence<OUString>(&formulas[i][c], 1);
                // `first` and `c` count from 0, the target's corner from 1, so their sum is again
                // a position counted from 1.
                auto cells = officeRange(*d, CellRect{target.row + first, target.column + c, r - first, 1});
                Reference<css::sheet::XCellRangeFormula>(cells, UNO_QUERY_THROW)->setFormulaArray(run);
            }
        }
        // Removes both the comments copied from the source and any left in the target, so the loop
        // below starts from an empty area. With none on either side, the call is spared.
        if (sourceHasComments || !targetComments.empty())
            clearComments(*d, area);
        for (size_t i = 0; i < targetComments.size(); ++i)
            setComment(targetComments[i].first, targetComments[i].second, targetTexts[i]);
    });
}

// Only the rows of the address matter for this orientation, so one column is enough.
void Worksheet::groupRows(int row, int count)
{
    unoCall("groupRows", [&] {
        Reference<css::sheet::XSheetOutline>(d->sheet, UNO_QUERY_THROW)
            ->group(officeAddress(*d, CellRect{row, 1, count, 1}), css::table::TableOrientation_ROWS);
    });
}

// As in groupRows, with a block one row high standing for the whole columns.
void Worksheet::groupColumns(int column, int count)
{
    unoCall("groupColumns", [&] {
        Reference<css::sheet::XSheetOutline>(d->sheet, UNO_QUERY_THROW)
            ->group(officeAddress(*d, CellRect{1, column, 1, count}), css::table::TableOrientation_COLUMNS);
    });
}

void Worksheet::clearOutline()
{
    unoCall("clearOutline", [&] {
        d->book->requireOpen();
        Reference<css::sheet::XSheetOutline>(d->sheet, UNO_QUERY_THROW)->clearOutline();
    });
}

// Rows and columns have separate outlines, and one call changes just one of them.
void Worksheet::showOutlineLevel(int level, bool rows)
{
    unoCall("showOutlineLevel", [&] {
        d->book->requireOpen();
        Reference<css::sheet::XSheetOutline>(d->sheet, UNO_QUERY_THROW)
            ->showLevel(sal_Int16(level),
                        rows ? css::table::TableOrientation_ROWS : css::table::TableOrientation_COLUMNS);
    });
}

void Worksheet::sort(const CellRect &rect, int keyColumn, bool ascending, bool hasHeader)
{
    // `keyColumn` is a column of the sheet, not of the block. Checked first, because the
    // subtraction below would otherwise give a field outside the range.
    if (keyColumn < rect.column || keyColumn > rect.lastColumn())
        throw SheetError(QStringLiteral("sort: column %1 lies outside %2").arg(keyColumn).arg(a1Address(rect)));
    unoCall("sort", [&] {
        Reference<css::util::XSortable> sortable(officeRange(*d, rect), UNO_QUERY_THROW);
        css::table::TableSortField field;
        // The office counts key fields from 0 within the range: for a block starting at column 3,
        // key column 5 is field 2.
        field.Field = keyColumn - rect.column;
        field.IsAscending = ascending;
        field.IsCaseSensitive = false;
        css::beans::PropertyValue args[4];
        args[0].Name = "SortFields";
        args[0].Value <<= Sequence<css::table::TableSortField>(&field, 1);
        // With a header, the block's first row stays in place and only the rows below it are
        // sorted.
        args[1].Name = "ContainsHeader";
        args[1].Value <<= hasHeader;
        // False means that rows are reordered by the values in a column, rather than columns by
        // the values in a row.
        args[2].Name = "IsSortColumns";
        args[2].Value <<= false;
        // Cell formats move along with their rows instead of staying in place.
        args[3].Name = "BindFormatsToContent";
        args[3].Value <<= true;
        sortable->sort(Sequence<css::beans::PropertyValue>(args, 4));
    });
}

void Worksheet::setAutoFilter(const CellRect &rect)
{
    unoCall("setAutoFilter", [&] {
        Reference<css::beans::XPropertySet> docProps(d->book->doc, UNO_QUERY_THROW);
        Reference<css::sheet::XUnnamedDatabaseRanges> ranges(docProps->getPropertyValue("UnnamedDatabaseRanges"),
                                                             UNO_QUERY_THROW);
        // A sheet has at most one unnamed database range, so this replaces an earlier one. The
        // call returns nothing, which is why the range is fetched again to switch its filter
        // buttons on.
        ranges->setByTable(officeAddress(*d, rect));
        Reference<css::beans::XPropertySet> db(ranges->getByTable(sheetIndex(*d)), UNO_QUERY_THROW);
        db->setPropertyValue("AutoFilter", Any(true));
    });
}

bool Worksheet::hasAutoFilter() const
{
    return unoCall("hasAutoFilter", [&] {
        Reference<css::beans::XPropertySet> docProps(d->book->doc, UNO_QUERY_THROW);
        Reference<css::sheet::XUnnamedDatabaseRanges> ranges(docProps->getPropertyValue("UnnamedDatabaseRanges"),
                                                             UNO_QUERY_THROW);
        const sal_Int16 index = sheetIndex(*d);
        // A sheet without an unnamed range has none to ask. Only that range is looked at, the same
        // one setAutoFilter uses.
        if (!ranges->hasByTable(index))
            return false;
        bool on = false;
        Reference<css::beans::XPropertySet>(ranges->getByTable(index), UNO_QUERY_THROW)
            ->getPropertyValue("AutoFilter") >>= on;
        return on;
    });
}

// Freezing belongs to the view, not to the sheet's data, so it needs the document's controller,
// and it leaves this sheet as the active one.
void Worksheet::freezePanes(int row, int column)
{
    unoCall("freezePanes", [&] {
        d->book->requireOpen();
        auto controller = Reference<css::frame::XModel>(d->book->doc, UNO_QUERY_THROW)->getCurrentController();
        // Queried without throwing, so that a document without a controller, or with one of
        // another kind, gets the clear message below.
        Reference<css::sheet::XSpreadsheetView> view(controller, UNO_QUERY);
        Reference<css::sheet::XViewFreezable> freezable(controller, UNO_QUERY);
        if (!view.is() || !freezable.is())
            throw SheetError(QStringLiteral("freezePanes: the workbook has no view"));
        // The view freezes the sheet it has active, so this must come first.
        view->setActiveSheet(d->sheet);
        // The arguments are the numbers of columns and rows to hold still: row 3 and column 2
        // freeze rows 1 and 2 and column A, and the given cell is the first that scrolls.
        freezable->freezeAtPosition(column - 1, row - 1);
        // The office freezes panes only in a window it shows; a hidden build's view refuses, and
        // that is said rather than passed over.
        if (!freezable->hasFrozenPanes())
            throw SheetError(QStringLiteral("freezePanes: the office does not freeze panes of a hidden workbook"));
    });
}

void Worksheet::setComment(int row, int column, const QString &text)
{
    unoCall("setComment", [&] {
        // An existing comment is removed first, so the new text replaces it. For a cell without
        // one, this clears nothing.
        removeComment(row, column);
        auto notes = Reference<css::sheet::XSheetAnnotationsSupplier>(d->sheet, UNO_QUERY_THROW)->getAnnotations();
        notes->insertNew(cellAddress(*d, row, column), toOU(text));
    });
}

QString Worksheet::comment(int row, int column) const
{
    return unoCall("comment", [&] {
        auto cell = officeRange(*d, CellRect{row, column, 1, 1})->getCellByPosition(0, 0);
        auto note = Reference<css::sheet::XSheetAnnotationAnchor>(cell, UNO_QUERY_THROW)->getAnnotation();
        // If the cell yields no note with a text, the result is a null QString, not an error.
        Reference<css::text::XSimpleText> text(note, UNO_QUERY);
        return text.is() ? fromOU(text->getString()) : QString();
    });
}

// Clears by cell, which spares looking up the comment's index among the sheet's annotations.
void Worksheet::removeComment(int row, int column)
{
    unoCall("removeComment", [&] { clearComments(*d, CellRect{row, column, 1, 1}); });
}

int Worksheet::commentCount() const
{
    return unoCall("commentCount", [&] {
        d->book->requireOpen();
        auto notes = Reference<css::sheet::XSheetAnnotationsSupplier>(d->sheet, UNO_QUERY_THROW)->getAnnotations();
        return int(Reference<css::container::XIndexAccess>(notes, UNO_QUERY_THROW)->getCount());
    });
}

// Counts everything on the draw page, whatever its type. The other shape methods take indexes from
// 0 up to one less than this.
int Worksheet::shapeCount() const
{
    return unoCall("shapeCount", [&] { return int(drawPage(*d)->getCount()); });
}

bool Worksheet::shapeHasText(int index) const
{
    return unoCall("shapeHasText", [&] { return isTextShape(shapeAt(*d, index)); });
}

// A shape that can't hold text gives a null QString, whereas setShapeText throws for the same
// shape.
QString Worksheet::shapeText(int index) const
{
    return unoCall("shapeText", [&] {
        auto shape = shapeAt(*d, index);
        if (!isTextShape(shape))
            return QString();
        return fromOU(Reference<css::text::XText>(shape, UNO_QUERY_THROW)->getString());
    });
}

void Worksheet::setShapeText(int index, const QString &text)
{
    unoCall("setShapeText", [&] {
        auto shape = shapeAt(*d, index);
        if (!isTextShape(shape))
            throw SheetError(QStringLiteral("setShapeText: shape %1 holds no text").arg(index));
        Reference<css::text::XText>(shape, UNO_QUERY_THROW)->setString(toOU(text));
    });
}

void Worksheet::addTextBox(const QString &text, const CellRect &rect)
{
    unoCall("addTextBox", [&] {
        d->book->requireOpen();
        Reference<css::lang::XMultiServiceFactory> factory(d->book->doc, UNO_QUERY_THROW);
        Reference<css::drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.TextShape"),
                                              UNO_QUERY_THROW);
        // The shape joins the draw page before it is placed and given its text, since its text
        // depends on being part of the page.
        Reference<css::drawing::XShapes>(drawPage(*d), UNO_QUERY_THROW)->add(shape);
        const auto area = cellArea(*d, rect);
        shape->setPosition(css::awt::Point(area.X, area.Y));
        shape->setSize(css::awt::Size(area.Width, area.Height));
        Reference<css::text::XText>(shape, UNO_QUERY_THROW)->setString(toOU(text));
    });
}

void Worksheet::addPicture(const QString &file, const CellRect &rect)
{
    // Checked on the local path, so a missing file is reported as such and not as an unreadable
    // picture.
    if (!QFileInfo(file).isFile())
        throw SheetError(QStringLiteral("addPicture: no file %1").arg(file));
    unoCall("addPicture", [&] {
        d->book->requireOpen();
        // The graphic provider is a service of the office itself, not of the document, so it is
        // created from the connection's context.
        auto &office = Office::instance().connection();
        auto provider = css::graphic::GraphicProvider::create(office.context);
        css::beans::PropertyValue url;
        url.Name = "URL";
        url.Value <<= fileUrl(file);
        auto graphic = provider->queryGraphic(Sequence<css::beans::PropertyValue>(&url, 1));
        // queryGraphic gives an empty reference for a file it can't read as an image. The
        // SheetError passes unoCall unchanged, as it is no UNO exception.
        if (!graphic.is())
            throw SheetError(QStringLiteral("addPicture: %1 is not a picture").arg(file));
        Reference<css::lang::XMultiServiceFactory> factory(d->book->doc, UNO_QUERY_THROW);
        Reference<css::drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.GraphicObjectShape"),
                                              UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> p(shape, UNO_QUERY_THROW);
        p->setPropertyValue("Graphic", Any(graphic));
        Reference<css::drawing::XShapes>(drawPage(*d), UNO_QUERY_THROW)->add(shape);
        // The picture is stretched to fill the block; its own proportions are not kept.
        const auto area = cellArea(*d, rect);
        shape->setPosition(css::awt::Point(area.X, area.Y));
        shape->setSize(css::awt::Size(area.Width, area.Height));
        // Anchored to its cell, so that it moves and sizes with it.
        p->setPropertyValue("Anchor",
                            Any(officeRange(*d, CellRect{rect.row, rect.column, 1, 1})->getCellByPosition(0, 0)));
        p->setPropertyValue("ResizeWithCell", Any(true));
    });
}

int Worksheet::pictureCount() const
{
    return unoCall("pictureCount", [&] {
        auto page = drawPage(*d);
        int n = 0;
        // The query does not throw, and shapeType turns an empty reference into an empty string,
        // so an object that is no shape is simply not counted.
        for (sal_Int32 i = 0; i < page->getCount(); ++i)
            if (shapeType(Reference<css::drawing::XShape>(page->getByIndex(i), UNO_QUERY))
                    .endsWith("GraphicObjectShape"))
                ++n;
        return n;
    });
}

void Worksheet::addChart(const QString &name, ChartKind kind, const CellRect &data, bool labelsInFirstColumn,
                         const QString &title, const CellRect &place)
{
    unoCall("addChart", [&] {
        auto charts = Reference<css::table::XTableChartsSupplier>(d->sheet, UNO_QUERY_THROW)->getCharts();
        const auto source = officeAddress(*d, data);
        // The chart lies over `place` and reads its numbers from `data`, both on this sheet. The
        // fixed true says that the first row of `data` holds the series names;
        // `labelsInFirstColumn` says the same of the first column and the categories.
        charts->addNewByName(toOU(name), cellArea(*d, place), Sequence<css::table::CellRangeAddress>(&source, 1), true,
                             labelsInFirstColumn);
        Reference<css::table::XTableChart> chart(charts->getByName(toOU(name)), UNO_QUERY_THROW);
        // A chart is an embedded object with a document of its own. Its diagrams have to be made
        // by that document's factory, not by the workbook's.
        Reference<css::chart::XChartDocument> doc(
            Reference<css::document::XEmbeddedObjectSupplier>(chart, UNO_QUERY_THROW)->getEmbeddedObject(),
            UNO_QUERY_THROW);
        Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY_THROW);
        Reference<css::chart::XDiagram> diagram(
            factory->createInstance(OUString::createFromAscii(diagramService(kind))), UNO_QUERY_THROW);
        // Replaces the diagram the new chart came with, so properties of the diagram are set after
        // this, on the new one.
        doc->setDiagram(diagram);
        // The name misleads: true makes the bars lie horizontally, as Bar wants, and false leaves
        // them upright for Column.
        if (kind == ChartKind::Bar || kind == ChartKind::Column)
            Reference<css::beans::XPropertySet>(diagram, UNO_QUERY_THROW)
                ->setPropertyValue("Vertical", Any(kind == ChartKind::Bar));
        Reference<css::beans::XPropertySet> docProps(doc, UNO_QUERY_THROW);
        // The title has to be switched on before its text can be set; an empty title switches it
        // off and stops there.
        docProps->setPropertyValue("HasMainTitle", Any(!title.isEmpty()));
        if (!title.isEmpty())
            Reference<css::beans::XPropertySet>(doc->getTitle(), UNO_QUERY_THROW)
                ->setPropertyValue("String", Any(toOU(title)));
    });
}

// Gives the names charts were added under, which are also their keys in the sheet's chart
// collection.
QStringList Worksheet::chartNames() const
{
    return unoCall("chartNames", [&] {
        d->book->requireOpen();
        QStringList names;
        auto charts = Reference<css::table::XTableChartsSupplier>(d->sheet, UNO_QUERY_THROW)->getCharts();
        for (const OUString &n : charts->getElementNames())
            names << fromOU(n);
        return names;
    });
}

void Worksheet::setLandscape(bool landscape)
{
    unoCall("setLandscape", [&] {
        auto style = pageStyle(*d);
        bool now = false;
        style->getPropertyValue("IsLandscape") >>= now;
        // Needed for correctness, not just speed: swapping the sides of a page that already lies
        // the right way would turn it back.
        if (now == landscape)
            return;
        // The flag alone does not change the paper's size, so both sides are read first and then
        // written crosswise: 21000 by 29700 becomes 29700 by 21000.
        sal_Int32 w = 0, h = 0;
        style->getPropertyValue("Width") >>= w;
        style->getPropertyValue("Height") >>= h;
        style->setPropertyValue("IsLandscape", Any(landscape));
        style->setPropertyValue("Width", Any(h));
        style->setPropertyValue("Height", Any(w));
    });
}

bool Worksheet::isLandscape() const
{
    return unoCall("isLandscape", [&] {
        bool landscape = false;
        pageStyle(*d)->getPropertyValue("IsLandscape") >>= landscape;
        return landscape;
    });
}

// Reads the right page's content; setHeaderText writes the same text to left and right. A header
// that is switched off gives a null QString, even if the style still stores a text for it.
QString Worksheet::headerText(HeaderPart part, HeaderPos pos) const
{
    return unoCall("headerText", [&] {
        auto style = pageStyle(*d);
        bool on = false;
        style->getPropertyValue(part == HeaderPart::Header ? OUString("HeaderIsOn") : OUString("FooterIsOn")) >>= on;
        if (!on)
            return QString();
        Reference<css::sheet::XHeaderFooterContent> content(style->getPropertyValue(contentProperty(part, false)),
                                                            UNO_QUERY_THROW);
        return fromOU(partText(content, pos)->getString());
    });
}

void Worksheet::setHeaderText(HeaderPart part, HeaderPos pos, const QString &text)
{
    unoCall("setHeaderText", [&] {
        auto style = pageStyle(*d);
        // Any text, even an empty one, leaves the header or footer switched on.
        style->setPropertyValue(part == HeaderPart::Header ? OUString("HeaderIsOn") : OUString("FooterIsOn"),
                                Any(true));
        // Left and right pages carry the same texts unless the layout says otherwise.
        for (bool left : {false, true}) {
            Reference<css::sheet::XHeaderFooterContent> content(style->getPropertyValue(contentProperty(part, left)),
                                                                UNO_QUERY_THROW);
            auto target = partText(content, pos);
            target->setString(toOU(text));
            // Texts of headers read from .xlsx files come out white; ours take the colour of the
            // workbook's default cell style.
            auto cursor = target->createTextCursor();
            cursor->gotoStart(false);
            // Moving to the end with true extends the cursor from the start, so the colour applies
            // to the whole text.
            cursor->gotoEnd(true);
            Reference<css::beans::XPropertySet>(cursor, UNO_QUERY_THROW)
                ->setPropertyValue("CharColor", Any(defaultTextColor(*d)));
            // The content read above is a copy, and without writing it back the page style would
            // keep its old text. The other two positions are written back as they were read.
            style->setPropertyValue(contentProperty(part, left), Any(content));
        }
    });
}

void Worksheet::setPrintTitleRows(int first, int last)
{
    unoCall("setPrintTitleRows", [&] {
        Reference<css::sheet::XPrintAreas> areas(d->sheet, UNO_QUERY_THROW);
        // An empty or reversed span, such as 0 and 0, means no title rows and switches the
        // repetition off.
        if (first < 1 || last < first) {
            areas->setPrintTitleRows(false);
            return;
        }
        // Only the rows of the address matter. Rows 2 to 4 give a block of 4 - 2 + 1 = 3 rows.
        areas->setTitleRows(officeAddress(*d, CellRect{first, 1, last - first + 1, 1}));
        areas->setPrintTitleRows(true);
    });
}

// Gives (0, 0) when no rows repeat, which setPrintTitleRows takes as "none", so the result can be
// handed back to it.
std::pair<int, int> Worksheet::printTitleRows() const
{
    return unoCall("printTitleRows", [&] {
        d->book->requireOpen();
        Reference<css::sheet::XPrintAreas> areas(d->sheet, UNO_QUERY_THROW);
        if (!areas->getPrintTitleRows())
            return std::pair<int, int>(0, 0);
        const auto a = areas->getTitleRows();
        return std::pair<int, int>(a.StartRow + 1, a.EndRow + 1);
    });
}

// Protects this sheet's cells; the structure of the workbook is protected separately by
// Workbook::protect.
void Worksheet::protect(const QString &password)
{
    unoCall("protect", [&] {
        d->book->requireOpen();
        Reference<css::util::XProtectable>(d->sheet, UNO_QUERY_THROW)->protect(toOU(password));
    });
}

void Worksheet::unprotect(const QString &password)
{
    unoCall("unprotect", [&] {
        d->book->requireOpen();
        Reference<css::util::XProtectable>(d->sheet, UNO_QUERY_THROW)->unprotect(toOU(password));
    });
}

// Tells about this sheet alone. The cast turns the office's sal_Bool into a real bool, which then
// becomes the return type of the lambda and of unoCall.
bool Worksheet::isProtected() const
{
    return unoCall("isProtected", [&] {
        d->book->requireOpen();
        return bool(Reference<css::util::XProtectable>(d->sheet, UNO_QUERY_THROW)->isProtected());
    });
}

} // namespace remit::sheet
