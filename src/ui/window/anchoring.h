#pragma once

class QWidget;

namespace remit {

// The resizer's two layout properties, as dynamic properties every base control declares:
// lock_pos (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) and lock_size (0 fixed,
// 1 width, 2 height, 3 both). A widget without them is scaled in proportion to its window.
void declareAnchoring(QWidget *control, int lockPos = 0, int lockSize = 0);

} // namespace remit
