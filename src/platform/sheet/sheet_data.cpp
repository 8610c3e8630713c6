/*
 * Translates the 1-based CellRect into the office's 0-based ranges and addresses. Each function
 * passes through requireOpen on the workbook before it reaches the sheet.
 */
#include "platform/sheet/sheet_data.h"

#include <com/sun/star/sheet/XCellRangeAddressable.hpp>

namespace remit::sheet {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

css::uno::Reference<css::table::XCellRange> officeRange(const SheetData &sheet, const CellRect &rect)
{
    sheet.book->requireOpen();
    if (rect.row < 1 || rect.column < 1 || rect.rows < 1 || rect.columns < 1 || rect.lastRow() > maxSheetRows
        || rect.lastColumn() > maxSheetColumns)
        throw SheetError(QStringLiteral("range: %1 lies outside the sheet").arg(a1Address(rect)));
    // The order is left, top, right, bottom, all inclusive: B3:C5 becomes 1, 2, 2, 4.
    return Reference<css::table::XCellRange>(sheet.sheet, UNO_QUERY_THROW)
        ->getCellRangeByPosition(rect.column - 1, rect.row - 1, rect.lastColumn() - 1, rect.lastRow() - 1);
}

// Does not check the bounds as officeRange does, so the caller must pass a rect inside the sheet.
css::table::CellRangeAddress officeAddress(const SheetData &sheet, const CellRect &rect)
{
    css::table::CellRangeAddress a;
    a.Sheet = sheetIndex(sheet);
    a.StartColumn = rect.column - 1;
    a.StartRow = rect.row - 1;
    a.EndColumn = rect.lastColumn() - 1;
    a.EndRow = rect.lastRow() - 1;
    return a;
}

sal_Int16 sheetIndex(const SheetData &sheet)
{
    sheet.book->requireOpen();
    Reference<css::sheet::XCellRangeAddressable> addressable(sheet.sheet, UNO_QUERY_THROW);
    // Asked afresh on each call, because a sheet's index changes when sheets are moved.
    return addressable->getRangeAddress().Sheet;
}

} // namespace remit::sheet
