#pragma once

#include "platform/report/report_layout.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace remit {

// One thing drawn on a page, placed in millimetres from the page's top left corner. Lines of text
// are broken once, when the pages are made, so every device shows the same lines on the same pages.
struct DrawOp {
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    QRectF rect;  // Text: the line's box; Box and Picture: the frame; Line: from topLeft to bottomRight
    QString text; // one line, without a line break
    FontSpec font;
    TextAlign align = TextAlign::Left;
    double pen = 0.2;
    QImage image;
};

struct ReportPage {
    QList<DrawOp> ops;
};

// The pages of one run of a layout, ready for any device.
struct ReportDocument {
    PageSetup page;
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace remit
