#pragma once

#include "platform/report/report_document.h"
#include "platform/report/report_layout.h"
#include "platform/xbase/eval/eval_context.h"

#include <QString>

class QPrinter;

namespace remit {

// One run of a stored layout: its name as the program writes it ("rep04w") and what its
// expressions see (the session with the report's cursor, the caller's variables, the functions).
struct ReportJob {
    QString layout;
    EvalContext context;
};

// The headless report engine: finds layouts in the installation's REPORTS folder, counts pages,
// and renders them into PDF files and onto printers. The preview window builds on it.
class ReportEngine {
public:
    explicit ReportEngine(const QString &programDir);

    const QString &programDir() const { return m_programDir; }
    // REPORTS\<name>.json, found whatever the case of its name; throws "File ... does not exist.".
    QString layoutPath(const QString &name) const;
    ReportLayout layout(const QString &name) const;

    // The pass that produces no output: how many pages the layout prints over the data as they are.
    int countPages(ReportJob &job) const;
    // The pages, with `_pagetotal` known (a counting pass runs first).
    ReportDocument render(ReportJob &job) const;

    void writePdf(ReportJob &job, const QString &path, int first = 1, int last = 9999) const;
    // Prints on `printer` as set up; see printReport.
    int print(ReportJob &job, QPrinter &printer, int first = 1, int last = 9999) const;

    // The printer reports go to: empty for the system's default printer.
    const QString &currentPrinter() const { return m_printer; }
    void setCurrentPrinter(const QString &name) { m_printer = name.trimmed(); }
    // Points `printer` at the current printer (when one is named).
    void selectCurrentPrinter(QPrinter &printer) const;

private:
    QString m_programDir;
    QString m_printer;
};

} // namespace remit
