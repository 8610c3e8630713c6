#pragma once

#include <QColor>

namespace remit {

class SColumn;

// Paints a column's header from its state: a sorted column shows its place after the caption in
// the sort colour with an arrow picture, a filtered one a filter picture, and a plain one its
// caption in black.
void showPictureHeader(SColumn &column, const QColor &colorOrder);

} // namespace remit
