#pragma once

#include "platform/report/report_engine.h"

namespace remit {

struct PreviewOptions {
    bool allowPrint = true;
    bool askPrinter = false; // printing from the preview shows the printer dialog first
};

struct PrintRange {
    int first = 1;
    int last = 9999;
    bool askPrinter = false; // the printer dialog comes first
};

// What the program asks of the report engine where a user is involved. Headless code calls this;
// the preview window implements it, tests use a fake or PDF output.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual int countPages(ReportJob &job) = 0;
    // Shows the report and returns when the preview is closed.
    virtual void preview(ReportJob &job, const PreviewOptions &options) = 0;
    virtual void print(ReportJob &job, const PrintRange &range) = 0;
    virtual void setCurrentPrinter(const QString &name) = 0;
};

} // namespace remit
