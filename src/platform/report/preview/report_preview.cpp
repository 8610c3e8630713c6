/*
 * Shows a rendered report in a modal dialog, and prints reports either from that dialog or
 * directly. The window owns the finished document, and both the preview widget's paint request and
 * the Print button draw from it, so the layout is not run again while the window is open. Each
 * print uses a fresh QPrinter, pointed first at the engine's current printer, then passed through
 * the printer dialog if asked for, and finally given to printReport. A separate printer object
 * gives the preview widget its paper and resolution.
 */
#include "platform/report/preview/report_preview.h"

#include "platform/os/paths.h"
#include "platform/report/page_painter.h"
#include "platform/report/preview/extension_handler.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace remit {

namespace {

// Asks for the printer and the pages; false when the user cancelled.
bool askForPrinter(QPrinter &printer, int pageCount, QWidget *parent, int *first, int *last)
{
    // The dialog writes the user's choices straight into the printer object, so the caller prints
    // with them without copying anything.
    QPrintDialog dialog(&printer, parent);
    // An empty report has 0 pages; the lower bound of 1 keeps the dialog's range from running
    // backwards.
    dialog.setMinMax(1, std::max(pageCount, 1));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The user's range only narrows the caller's: 2..8 with an answer of 5..20 becomes 5..8.
    // Ranges that do not meet leave first above last, for which printReport sends nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        *first = std::max(*first, printer.fromPage());
        *last = std::min(*last, printer.toPage());
    }
    return true;
}

// The program's own printer picture from BITMAPS, else the desktop theme's.
QIcon printIcon(const QString &programDir, const QStyle *style)
{
    const QString file = Paths(programDir).findExisting(QStringLiteral("BITMAPS\\print.png"));
    if (!file.isEmpty())
        return QIcon(file);
    return QIcon::fromTheme(QStringLiteral("document-print"), style->standardIcon(QStyle::SP_FileDialogDetailedView));
}

} // namespace

ReportPreviewWindow::ReportPreviewWindow(const ReportEngine &engine, ReportDocument document,
                                         const PreviewOptions &options, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_document(std::move(document)), m_options(options),
      m_previewPrinter(new QPrinter(QPrinter::HighResolution)), m_view(nullptr), m_toolbar(new QToolBar(this)),
      m_handler(new ExtensionHandler(this))
{
    setWindowTitle(QStringLiteral("Просмотр отчета"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The paper is set before the widget gets the printer, because the preview takes the shape of
    // its sheets from the printer's page layout.
    m_previewPrinter->setFullPage(true);
    setupPagedDevice(*m_previewPrinter, m_document.page);
    m_view = new QPrintPreviewWidget(m_previewPrinter, this);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreviewWindow::paintPreview);

    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setMovable(false);
    QStyle *st = style();
    // The window is the context object of each connection, so a button's slot cannot run after the
    // window is gone. The action is returned so that a caller can keep it, as the Print button
    // does.
    auto add = [this](const QIcon &icon, const QString &tip, auto slot) {
        QAction *a = m_toolbar->addAction(icon, tip);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(st->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("Первая страница"),
        [this] { m_view->setCurrentPage(1); });
    add(st->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Предыдущая страница"),
        [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    add(st->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Следующая страница"),
        [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    add(st->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Последняя страница"),
        [this] { m_view->setCurrentPage(m_view->pageCount()); });
    m_toolbar->addSeparator();
    add(QIcon::fromTheme(QStringLiteral("zoom-in"), st->standardIcon(QStyle::SP_ArrowUp)), QStringLiteral("Увеличить"),
        [this] { m_view->zoomIn(); });
    add(QIcon::fromTheme(QStringLiteral("zoom-out"), st->standardIcon(QStyle::SP_ArrowDown)),
        QStringLiteral("Уменьшить"), [this] { m_view->zoomOut(); });
    add(QIcon::fromTheme(QStringLiteral("zoom-fit-best"), st->standardIcon(QStyle::SP_TitleBarMaxButton)),
        QStringLiteral("По ширине страницы"), [this] { m_view->fitToWidth(); });
    add(QIcon::fromTheme(QStringLiteral("view-fullscreen"), st->standardIcon(QStyle::SP_TitleBarNormalButton)),
        QStringLiteral("Страница целиком"), [this] { m_view->fitInView(); });
    m_toolbar->addSeparator();
    // Without permission to print the button is not made and m_print stays null, which users of
    // printAction() must expect.
    if (m_options.allowPrint)
        m_print = add(printIcon(engine.programDir(), st), QStringLiteral("Печать"), [this] { printFromPreview(); });
    add(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), [this] { accept(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_view, 1);
    resize(900, 1000);
    // The handler searches the window for a toolbar, so this comes after the toolbar is made.
    m_handler->PreviewForm_Assign(this);
    m_view->fitToWidth();
}

ReportPreviewWindow::~ReportPreviewWindow()
{
    // The widget works on the printer without owning it, so it goes first. QPrinter is no QObject
    // and has no parent to delete it.
    delete m_view;
    delete m_previewPrinter;
}

void ReportPreviewWindow::paintPreview(QPrinter *printer)
{
    QPainter painter;
    // If painting cannot begin, the preview simply stays empty; no error is thrown from inside the
    // widget's signal.
    if (!painter.begin(printer))
        return;
    for (int n = 0; n < m_document.pageCount(); ++n) {
        if (n > 0)
            printer->newPage();
        paintReportPage(painter, m_document.pages[n], printer->resolution());
    }
    painter.end();
}

bool ReportPreviewWindow::printFromPreview()
{
    // Cleared before anything can return or throw, so a cancelled dialog does not leave the count
    // of an earlier print.
    m_printed = 0;
    QPrinter printer(QPrinter::HighResolution);
    m_engine.selectCurrentPrinter(printer);
    int first = 1, last = m_document.pageCount();
    if (m_options.askPrinter && !askForPrinter(printer, m_document.pageCount(), this, &first, &last))
        return false;
    // The range may be empty after the dialog; then 0 pages are sent and the result is false.
    m_printed = printReport(m_document, printer, first, last);
    return m_printed > 0;
}

void QtReportOutput::preview(ReportJob &job, const PreviewOptions &options)
{
    // Rendering finishes before the window exists, so a layout error is thrown without a window
    // appearing. With no parent given, the active window becomes the parent and the dialog stays
    // above it.
    ReportPreviewWindow window(m_engine, m_engine.render(job), options,
                               m_parent ? m_parent : QApplication::activeWindow());
    window.exec();
}

void QtReportOutput::print(ReportJob &job, const PrintRange &range)
{
    // Rendered before the dialog opens, since the dialog needs the page count; cancelling discards
    // the pages.
    ReportDocument doc = m_engine.render(job);
    QPrinter printer(QPrinter::HighResolution);
    m_engine.selectCurrentPrinter(printer);
    int first = range.first, last = range.last;
    if (range.askPrinter && !askForPrinter(printer, doc.pageCount(), m_parent, &first, &last))
        return;
    printReport(doc, printer, first, last);
}

} // namespace remit
