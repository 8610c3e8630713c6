#pragma once

#include "platform/report/report_output.h"

#include <QDialog>

class QAction;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;

namespace remit {

class ExtensionHandler;

// The preview of a rendered report: the pages as they will print, a toolbar of icons (pages,
// zoom, print, close), and printing from it on the current printer, or after the printer dialog
// when the installation asks for it.
class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(const ReportEngine &engine, ReportDocument document, const PreviewOptions &options,
                        QWidget *parent = nullptr);
    ~ReportPreviewWindow() override;

    const ReportDocument &document() const { return m_document; }
    QToolBar *toolBar() const { return m_toolbar; }
    QAction *printAction() const { return m_print; }
    QPrintPreviewWidget *view() const { return m_view; }
    ExtensionHandler *extensionHandler() const { return m_handler; }
    // Prints as the Print button does; true when pages went to the printer.
    bool printFromPreview();
    // How many pages the last print sent (0 when the user cancelled the printer dialog).
    int pagesPrinted() const { return m_printed; }

private:
    void paintPreview(QPrinter *printer);

    const ReportEngine &m_engine;
    ReportDocument m_document;
    PreviewOptions m_options;
    QPrinter *m_previewPrinter;
    QPrintPreviewWidget *m_view;
    QToolBar *m_toolbar;
    QAction *m_print = nullptr;
    ExtensionHandler *m_handler;
    int m_printed = 0;
};

// The report output of the running program: previews in ReportPreviewWindow, prints on the
// current printer, shows the printer dialog where asked.
class QtReportOutput : public ReportOutput {
public:
    explicit QtReportOutput(ReportEngine &engine, QWidget *parent = nullptr) : m_engine(engine), m_parent(parent) {}

    int countPages(ReportJob &job) override { return m_engine.countPages(job); }
    void preview(ReportJob &job, const PreviewOptions &options) override;
    void print(ReportJob &job, const PrintRange &range) override;
    void setCurrentPrinter(const QString &name) override { m_engine.setCurrentPrinter(name); }

private:
    ReportEngine &m_engine;
    QWidget *m_parent;
};

} // namespace remit
