#pragma once

#include "ui/toolbar/toolbar_rules.h"
#include "ui/window/nav_codes.h"

#include <functional>

namespace remit {

class WorkArea;

// The moves of a list window in its main cursor, with the window's save check and refresh given as
// callables. `area` may be null (no cursor): it then behaves as an empty one.
struct ListMoves {
    // False when the user cancelled the save check.
    std::function<bool()> saveCheck = [] { return true; };
    std::function<void()> refresh = [] {};

    NavCode first(WorkArea *area) const;
    NavCode last(WorkArea *area) const;
    NavCode next(WorkArea *area) const;
    NavCode prior(WorkArea *area) const;
};

// Where the main cursor stands for the toolbar: the first and last records in its order and filter,
// found by moving there and back. The area comes back exactly where it stood. `current` is the
// session's current area after the toolbar made the main cursor current.
CursorPlace cursorPlace(WorkArea *main, WorkArea *current);

} // namespace remit
