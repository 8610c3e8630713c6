#pragma once

#include "core/app/user_menu_command.h"
#include "shell/menu_host.h"
#include "ui/window/form_context.h"

#include <QString>

#include <functional>

namespace remit {

class CSFW;
class Clock;
class DataSession;
class FunctionRegistry;
class MainWindow;
class Prompter;
class Vars;

// The login and the menus of the running program: the login dialog that CSFW::Do opens, the system
// menu and the user menu it builds after a good login, the desktop's right-click menu, and the
// windows that menu rows open by name. Every bar runs at the event boundary: an error that nothing
// on the way catches goes to the global error handler (or, before one is installed, to the
// warning box), and the program goes on.
class ProgramMenus {
public:
    ProgramMenus(CSFW &app, MainWindow &window, DataSession &mainSession, Vars &vars, FunctionRegistry &functions,
                 Prompter *prompter, const Clock *clock);
    // Closes the list windows still open, while the menu rows they hold still exist.
    ~ProgramMenus();
    ProgramMenus(const ProgramMenus &) = delete;
    ProgramMenus &operator=(const ProgramMenus &) = delete;

    // Hands the login dialog and the menu building to the application object's Do.
    void attach();

    bool runLogin();
    void buildMenus();

    // What windows opened from the menu reach: the application object, the boxes, this host.
    UiContext uiContext();
    MainMenuHost &host() { return m_host; }
    MainWindow &window() { return m_window; }
    CSFW &app() { return m_app; }
    // Windows are registered here by the name their menu rows give; the parts of the program add
    // theirs as they are built.
    MenuDispatcher &dispatcher() { return m_dispatcher; }

    // Runs `work` as one user operation named `routine`.
    void atBoundary(const QString &routine, const std::function<void()> &work);

private:
    EvalContext evalContext();
    void reportCurrentError(const QString &routine, const std::exception &error);

    CSFW &m_app;
    MainWindow &m_window;
    DataSession &m_session;
    Vars &m_vars;
    FunctionRegistry &m_functions;
    Prompter *m_prompter;
    const Clock *m_clock;
    MainMenuHost m_host;
    MenuDispatcher m_dispatcher;
};

} // namespace remit
