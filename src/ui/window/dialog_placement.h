#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace remit {

// Where a dialog (or a progress window) stands over its caller, in the coordinates of the main
// window's client area: centred on the caller, but at least 30 pixels above the bottom and 10 inside
// the right edge, and never above 10 from the top or left of 5. The lower limits win on a small
// main window.
QPoint placeOverCaller(const QSize &mainClient, const QRect &caller, const QSize &dialog);

} // namespace remit
