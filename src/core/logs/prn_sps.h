#pragma once

#include "platform/xbase/eval/eval_context.h"

#include <QString>

namespace remit {

class ReportOutput;

// The list printout through the layout `rep04w`: a first pass only counts the pages and leaves the
// total in the caller's `last_page` (the layout prints "page n of m" from it), then the preview
// opens with printing allowed. Printing from it shows the printer dialog first when [Options]
// PrinterOutput of CONFIG.INI in `programDir` is "1". `context` sees the caller's session with the
// cursor `ListP` and its variables. The caller has already chosen the printer. `mode` is not used.
void prn_sps(ReportOutput &output, const EvalContext &context, const QString &programDir, int mode = 0);

} // namespace remit
