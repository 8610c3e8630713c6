/*
 * Centres on each axis first and clamps afterwards.
 */
#include "ui/window/dialog_placement.h"

#include <algorithm>

namespace remit {

QPoint placeOverCaller(const QSize &mainClient, const QRect &caller, const QSize &dialog)
{
    // For a 600-high client, a 200-high dialog and a caller spanning 0 to 100, min(370, -50) is
    // -50, so top becomes 10.
    const int top = std::max(
        10,
        std::min(mainClient.height() - dialog.height() - 30, caller.top() + caller.height() / 2 - dialog.height() / 2));
    const int left = std::max(
        5, std::min(mainClient.width() - dialog.width() - 10, caller.left() + caller.width() / 2 - dialog.width() / 2));
    return QPoint(left, top);
}

} // namespace remit
