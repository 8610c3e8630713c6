/*
 * Writes a preview with the engine's default page range and a print with the range given, counting
 * each only after writePdf returns without throwing.
 */
#include "platform/report/pdf_report_output.h"

namespace remit {

void PdfReportOutput::preview(ReportJob &job, const PreviewOptions &options)
{
    Q_UNUSED(options);
    if (m_path.isEmpty())
        return;
    m_engine.writePdf(job, m_path);
    ++m_written;
}

void PdfReportOutput::print(ReportJob &job, const PrintRange &range)
{
    if (m_path.isEmpty())
        return;
    m_engine.writePdf(job, m_path, range.first, range.last);
    ++m_written;
}

} // namespace remit
