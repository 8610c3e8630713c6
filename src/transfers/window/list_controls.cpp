/*
 * Maps a marking key to its mode number through a fixed switch; other keys give nullopt, so
 * callers must test the result before using it.
 */
#include "transfers/window/list_controls.h"

namespace remit {

std::optional<int> markingMode(ListKey key)
{
    switch (key) {
    case ListKey::Space: return 1;
    case ListKey::Plus: return 2;
    case ListKey::Minus: return 3;
    case ListKey::Star: return 4;
    case ListKey::ShiftUp: return 5;
    case ListKey::ShiftDown: return 6;
    case ListKey::MarkToTop: return 7;
    case ListKey::MarkToEnd: return 8;
    default: return std::nullopt;
    }
}

} // namespace remit
