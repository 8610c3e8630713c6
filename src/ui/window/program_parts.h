#pragma once

#include "ui/window/form_context.h"

#include <functional>

namespace remit {

class FunctionRegistry;
class MenuDispatcher;

// What each part of the program hands its windows and procedures to at start: the windows by the
// names the menu rows give, the procedures by the names stored expressions and menu rows call. The
// program builds one and passes it to every part's registration function in turn.
struct ProgramParts {
    MenuDispatcher &windows;
    FunctionRegistry &procedures;
    // What a window opened from the menu reaches, as it stands when the window opens.
    std::function<UiContext()> uiContext;
};

} // namespace remit
