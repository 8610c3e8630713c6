#pragma once

#include "platform/report/report_document.h"
#include "platform/report/report_layout.h"

#include <QString>

namespace remit {

struct EvalContext;

// Runs a layout over the rows of one cursor and makes its pages: title, page header and footer,
// group headers and footers on adjacent keys, detail rows that stretch with their text and break
// across pages, the summary, and the report's variables. The cursor is selected while the
// expressions run, the caller's private variables stay in scope, and `_pageno` and `_pagetotal`
// are the page number and the total (`pageTotal`, 0 when not yet known). The cursor's record
// pointer and the selected area are as before when it returns.
ReportDocument runLayout(const ReportLayout &layout, EvalContext &context, const QString &programDir,
                         int pageTotal = 0);

} // namespace remit
