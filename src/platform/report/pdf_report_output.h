#pragma once

#include "platform/report/report_output.h"

#include <QString>

namespace remit {

// The report output of a run without a screen (the command-line tool): pages are counted as the
// engine counts them, and what would be previewed or printed is written into a PDF file instead, or
// nowhere when no file is named.
class PdfReportOutput : public ReportOutput {
public:
    PdfReportOutput(const ReportEngine &engine, QString path = {}) : m_engine(engine), m_path(std::move(path)) {}

    int countPages(ReportJob &job) override { return m_engine.countPages(job); }
    void preview(ReportJob &job, const PreviewOptions &options) override;
    void print(ReportJob &job, const PrintRange &range) override;
    void setCurrentPrinter(const QString &name) override { m_printer = name; }

    // How many reports went into the file (each replaces the one before).
    int written() const { return m_written; }
    const QString &printer() const { return m_printer; }

private:
    const ReportEngine &m_engine;
    QString m_path;
    QString m_printer;
    int m_written = 0;
};

} // namespace remit
