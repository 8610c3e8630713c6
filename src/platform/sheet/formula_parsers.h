#pragma once

// Private to platform/sheet.

#include "platform/sheet/sheet_data.h"

namespace remit::sheet {

// A parser for Excel's formula text (English function names, "," between arguments) in A1 or
// R1C1 notation, made once per workbook.
css::uno::Reference<css::sheet::XFormulaParser> excelParser(WorkbookData &book, bool r1c1);

} // namespace remit::sheet
