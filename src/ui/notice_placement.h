#pragma once

class QLabel;
class QWidget;

namespace remit {

// Small notices stand in the top right corner of the window they belong to, as the platform puts them.
void placeInTopRightCorner(QWidget *notice, const QWidget *over);
// Gives a notice window its framed, tooltip-coloured face around `label`.
void buildNoticeFace(QWidget *notice, QLabel *label);

} // namespace remit
