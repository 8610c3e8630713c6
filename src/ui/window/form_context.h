#pragma once

namespace remit {

class CSFW;
class Clock;
class DataSession;
class Prompter;
class Vars;
class WindowHost;

// What every window and dialog reaches outside itself. Everything may be null: without the
// application object a window neither reads nor writes its state in USER.INI and has no "Окно"
// entry; without a host it is a plain window; without a prompter it asks nothing.
struct UiContext {
    CSFW *oapp = nullptr;
    Prompter *prompter = nullptr;
    WindowHost *host = nullptr;
    Vars *vars = nullptr;               // the program's memory variables
    DataSession *mainSession = nullptr; // where a dialog without a caller works
    const Clock *clock = nullptr;       // the system clock when null
};

} // namespace remit
