#pragma once

// Private to platform/sheet: what the handles of the object model hold.

#include "platform/sheet/cell_address.h"
#include "platform/sheet/uno_bridge.h"

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include <memory>
#include <vector>

namespace remit::sheet {

struct WorkbookData;

struct ApplicationData {
    OfficeConnection *office = nullptr;
    std::vector<std::weak_ptr<WorkbookData>> books;
};

struct WorkbookData {
    std::weak_ptr<ApplicationData> app;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> doc;
    // Parsers for Excel's English formulas, made on first use.
    css::uno::Reference<css::sheet::XFormulaParser> parserA1;
    css::uno::Reference<css::sheet::XFormulaParser> parserR1C1;
    bool closed = false;

    void requireOpen() const;
    void close();
    ~WorkbookData();
};

struct SheetData {
    std::shared_ptr<WorkbookData> book;
    css::uno::Reference<css::sheet::XSpreadsheet> sheet;
};

struct RangeData {
    std::shared_ptr<SheetData> sheet;
    CellRect rect;
    css::uno::Reference<css::table::XCellRange> range;
};

// The office's range for a block (rows and columns from 1).
css::uno::Reference<css::table::XCellRange> officeRange(const SheetData &sheet, const CellRect &rect);
css::table::CellRangeAddress officeAddress(const SheetData &sheet, const CellRect &rect);
sal_Int16 sheetIndex(const SheetData &sheet);

} // namespace remit::sheet
