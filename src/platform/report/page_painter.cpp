/*
 * Draws finished report pages with a QPainter and sends ranges of them to a PDF file or a printer
 * through one shared page loop. Positions and pen widths arrive in millimetres and are scaled by
 * the device's resolution, so the two devices differ only in pixels per inch. Both paths set the
 * paper before the painter begins, because the first sheet takes the page layout in force at that
 * moment.
 */
#include "platform/report/page_painter.h"

#include "platform/report/text_lines.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace remit {

namespace {

QRectF toDevice(const QRectF &mm, double pxPerMm)
{
    return QRectF(mm.x() * pxPerMm, mm.y() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm);
}

Qt::Alignment alignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return Qt::AlignHCenter;
    case TextAlign::Right: return Qt::AlignRight;
    case TextAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// Sends pages first..last to a device that the painter has begun on.
int paintRange(QPainter &painter, QPagedPaintDevice &device, const ReportDocument &doc, int first, int last, double dpi)
{
    // Cuts the range to pages that exist: 0..9999 of a three-page document becomes 1..3, and an
    // empty document leaves last at 0, so the loop does not run.
    first = std::max(first, 1);
    last = std::min(last, doc.pageCount());
    int sent = 0;
    for (int n = first; n <= last; ++n) {
        // A painter that has begun already stands on its first sheet, so a new one is asked for
        // only between pages; asking earlier would put out a blank sheet.
        if (sent > 0)
            device.newPage();
        paintReportPage(painter, doc.pages[n - 1], dpi);
        ++sent;
    }
    return sent;
}

} // namespace

void paintReportPage(QPainter &painter, const ReportPage &page, double dpi)
{
    // An inch is 25.4 mm: 1200 dpi gives about 47.24 pixels per millimetre, so 210 mm spans about
    // 9921 pixels.
    const double pxPerMm = dpi / 25.4;
    // The painter belongs to the caller, who gets its pen, brush, font and hints back at
    // restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const DrawOp &op : page.ops) {
        const QRectF r = toDevice(op.rect, pxPerMm);
        switch (op.kind) {
        case DrawOp::Kind::Text: {
            QFont font = TextMeasure::qfont(op.font);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The line was broken when the pages were made: single-line mode keeps Qt from
            // breaking it again, and a text slightly wider than its box is still drawn whole.
            painter.drawText(r, int(alignment(op.align) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
                             op.text);
            break;
        }
        case DrawOp::Kind::Line:
            painter.setPen(QPen(Qt::black, op.pen * pxPerMm));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case DrawOp::Kind::Box:
            painter.setPen(QPen(Qt::black, op.pen * pxPerMm));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case DrawOp::Kind::Picture: painter.drawImage(r, op.image); break;
        }
    }
    painter.restore();
}

void setupPagedDevice(QPagedPaintDevice &device, const PageSetup &page)
{
    // The size is given upright; QPageLayout swaps its sides for landscape.
    const QPageSize size(page.size, QPageSize::Millimeter);
    device.setPageLayout(QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void writeReportPdf(const ReportDocument &doc, const QString &path, int first, int last)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot write file '%1': %2.").arg(path, file.errorString()));
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Варента"));
    setupPagedDevice(writer, doc.page);
    QPainter painter;
    if (!painter.begin(&writer))
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot write file '%1'.").arg(path));
    paintRange(painter, writer, doc, first, last, writer.resolution());
    // Ending the painter completes the PDF while the writer and the file still exist.
    painter.end();
}

int printReport(const ReportDocument &doc, QPrinter &printer, int first, int last)
{
    // Tested before begin(), which starts a print job: pages 5..9 of a three-page document compare
    // 5 > 3 and stop here.
    if (std::max(first, 1) > std::min(last, doc.pageCount()))
        return 0; // nothing of the range exists: no blank sheet either
    // Full page moves the origin from the printable area to the paper's corner, as paintReportPage
    // needs.
    printer.setFullPage(true);
    setupPagedDevice(printer, doc.page);
    QPainter painter;
    if (!painter.begin(&printer))
        throw XbaseError(125, QStringLiteral("Printer is not ready."));
    const int sent = paintRange(painter, printer, doc, first, last, printer.resolution());
    painter.end();
    return sent;
}

} // namespace remit
