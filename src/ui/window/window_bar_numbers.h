#pragma once

#include <QList>

namespace remit {

// The "Окно" popup: four fixed bars (two arrange actions, a separator as bar 3, the cycle action and a
// separator as bar 5), then one bar per open window. The platform's own actions carry negative numbers.
namespace window_bars {

inline constexpr int kFixedBars = 5;

// The number for a new window's bar, given the bar numbers in popup order: the count + 1 when the
// popup is empty or ends with a platform bar, else the last bar's number + 1. A closed window's
// number comes back only when it was last.
int next(const QList<int> &barsInOrder);

// The popup goes once only the fixed bars are left.
inline bool popupIsDone(int barsLeft)
{
    return barsLeft <= kFixedBars;
}

} // namespace window_bars
} // namespace remit
