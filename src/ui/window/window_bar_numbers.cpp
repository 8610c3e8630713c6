/*
 * Numbers a new bar from the last one: 1, 5, 9 gives 10, while 1, 2, -4 gives 4.
 */
#include "ui/window/window_bar_numbers.h"

namespace remit::window_bars {

int next(const QList<int> &barsInOrder)
{
    if (barsInOrder.isEmpty() || barsInOrder.last() < 0)
        return int(barsInOrder.size()) + 1;
    return barsInOrder.last() + 1;
}

} // namespace remit::window_bars
