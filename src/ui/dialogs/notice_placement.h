#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

namespace remit {

// Small notices stand in the top right corner of the window they belong to, as the platform puts them.
void placeInTopRightCorner(QWidget *notice, const QWidget *over);
// Where a progress window or the print notice stands over its parent window, in the main window's
// coordinates: centred on the parent, then kept above the main window's bottom edge less 30 and
// left of its right edge less 10, then below 10 and right of 5 (the lower limits win on a small
// main window).
QPoint placementOverParent(const QRect &parent, const QSize &self, const QSize &main);
// Centred in the main window, for a window without a parent.
QPoint placementCentred(const QSize &self, const QSize &main);
// Moves the top-level `window` by those rules: over `parentWindow` inside its main window (the
// top-level window that holds it), or centred in `mainWindow` when there is no parent; with
// neither it stays where it is.
void placeOverParent(QWidget *window, QWidget *parentWindow, QWidget *mainWindow = nullptr);

// Gives a notice window its framed, tooltip-coloured face around `label`.
void buildNoticeFace(QWidget *notice, QLabel *label);

} // namespace remit
