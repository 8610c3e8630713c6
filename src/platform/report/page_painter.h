#pragma once

#include "platform/report/report_document.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace remit {

// Draws one page of a report onto a painter whose device has `dpi` pixels per inch and whose origin
// is the corner of the paper.
void paintReportPage(QPainter &painter, const ReportPage &page, double dpi);

// Gives a paged device the layout's paper and orientation, with no margins of its own: the layout
// places everything from the paper's corner.
void setupPagedDevice(QPagedPaintDevice &device, const PageSetup &page);

// Writes pages first..last (1-based, cut to the pages there are) as a PDF file. Throws XbaseError
// when the file cannot be written.
void writeReportPdf(const ReportDocument &doc, const QString &path, int first = 1, int last = 9999);

// Prints pages first..last on the printer as it is set up. Throws XbaseError when the printer
// cannot start ("Printer is not ready."), so a print that did not happen is never taken for one.
// Returns the number of pages sent.
int printReport(const ReportDocument &doc, QPrinter &printer, int first = 1, int last = 9999);

} // namespace remit
