/*
 * Finds a layout by name, runs it over the job's data and hands the resulting pages to the PDF or
 * printer functions. The layout file is read again for each count or render, so a changed file
 * takes effect at the next one.
 */
#include "platform/report/report_engine.h"

#include "platform/os/paths.h"
#include "platform/report/band_engine.h"
#include "platform/report/page_painter.h"
#include "platform/xbase/xbase_error.h"

#include <QPrinter>

namespace remit {

ReportEngine::ReportEngine(const QString &programDir) : m_programDir(programDir) {}

QString ReportEngine::layoutPath(const QString &name) const
{
    const QString written = QStringLiteral("REPORTS\\%1.json").arg(name.trimmed());
    const QString found = Paths(m_programDir).findExisting(written);
    if (found.isEmpty())
        throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1' does not exist.").arg(written));
    return found;
}

ReportLayout ReportEngine::layout(const QString &name) const
{
    ReportLayout layout = ReportLayout::load(layoutPath(name));
    // A layout that gives no name of its own takes the one it was requested by.
    if (layout.name.isEmpty())
        layout.name = name;
    return layout;
}

int ReportEngine::countPages(ReportJob &job) const
{
    return runLayout(layout(job.layout), job.context, m_programDir).pageCount();
}

ReportDocument ReportEngine::render(ReportJob &job) const
{
    // Loaded once for both passes, so the total counted in the first belongs to the same layout
    // that the second prints. The job's context is also shared, and the data are gone through
    // twice.
    const ReportLayout l = layout(job.layout);
    const int total = runLayout(l, job.context, m_programDir).pageCount();
    return runLayout(l, job.context, m_programDir, total);
}

void ReportEngine::writePdf(ReportJob &job, const QString &path, int first, int last) const
{
    writeReportPdf(render(job), path, first, last);
}

int ReportEngine::print(ReportJob &job, QPrinter &printer, int first, int last) const
{
    return printReport(render(job), printer, first, last);
}

void ReportEngine::selectCurrentPrinter(QPrinter &printer) const
{
    if (!m_printer.isEmpty())
        printer.setPrinterName(m_printer);
}

} // namespace remit
