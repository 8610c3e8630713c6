/*
 * Joins the application object to the login dialog and the menus. attach installs two callbacks;
 * through them the application runs the login and has the menus built. buildMenus makes the system
 * menu, then the user menu, then binds the desktop's right-click menu, handing each the same
 * boundary. Errors caught there go to reportCurrentError, which picks the global handler or the
 * warning box.
 */
#include "shell/menu_program.h"

#include "core/app/csfw.h"
#include "core/app/user_menu.h"
#include "core/errors/error_handler_boundary.h"
#include "shell/desktop_actions.h"
#include "shell/login_dialog.h"
#include "shell/login_dialog_password.h"
#include "shell/main_window.h"
#include "shell/menu_content.h"
#include "shell/menu_system.h"
#include "shell/menu_user.h"
#include "shell/menu_windows.h"
#include "ui/window/baseform.h"

#include <QAction>
#include <QPageSetupDialog>
#include <QPrinter>

namespace remit {

// The references and pointers are borrowed and must outlive this object. The dispatcher gets its
// context and marker before the windows are registered with it.
ProgramMenus::ProgramMenus(CSFW &app, MainWindow &window, DataSession &mainSession, Vars &vars,
                           FunctionRegistry &functions, Prompter *prompter, const Clock *clock)
    : m_app(app), m_window(window), m_session(mainSession), m_vars(vars), m_functions(functions), m_prompter(prompter),
      m_clock(clock), m_host(window), m_dispatcher(app)
{
    m_dispatcher.context = evalContext();
    // Looks the row up at each call, so it still works after the menus are rebuilt; a row that is
    // not there is passed over.
    m_dispatcher.marker = [this](const QString &popup, int bar, bool checked) {
        if (QAction *action = m_host.rows().find(popup, bar))
            action->setChecked(checked);
    };
    registerMenuWindows(*this);
}

ProgramMenus::~ProgramMenus()
{
    // Has to happen in the destructor's body: members are destroyed after it, so the host and
    // dispatcher still exist while the windows close.
    baseform::releaseAll(m_window.workspace());
}

void ProgramMenus::attach()
{
    // Both callbacks capture this object, so the application must not call them after it is
    // destroyed.
    m_app.services().loginDialog = [this] { return runLogin(); };
    m_app.services().buildMenus = [this] { buildMenus(); };
}

// Made afresh for each use and filled with borrowed pointers; it owns nothing.
UiContext ProgramMenus::uiContext()
{
    UiContext context;
    context.oapp = &m_app;
    context.prompter = m_prompter;
    context.host = &m_host;
    context.vars = &m_vars;
    context.mainSession = &m_session;
    context.clock = m_clock;
    return context;
}

EvalContext ProgramMenus::evalContext()
{
    EvalContext context(&m_session, &m_vars, &m_functions);
    context.app = m_app.asObject();
    context.clock = m_clock;
    return context;
}

void ProgramMenus::reportCurrentError(const QString &routine, const std::exception &error)
{
    // Called inside a catch block: the handler takes the error being caught.
    if (ErrorBoundary::isInstalled())
        ErrorBoundary::handleCurrentException(routine);
    else
        m_app.ErrMessage(QString::fromUtf8(error.what()));
}

void ProgramMenus::atBoundary(const QString &routine, const std::function<void()> &work)
{
    // The scope ends before the catch block runs, which is why the routine name is passed on
    // again. Exceptions not derived from std::exception are not caught here.
    try {
        RoutineScope scope(routine);
        work();
    } catch (const std::exception &error) {
        reportCurrentError(routine, error);
    }
}

bool ProgramMenus::runLogin()
{
    return login::execute(uiContext());
}

void ProgramMenus::buildMenus()
{
    // Captures only this object, so the copies stored with menu actions stay valid after
    // buildMenus returns.
    const MenuBoundary boundary = [this](const QString &routine, const std::function<void()> &work) {
        atBoundary(routine, work);
    };
    SystemMenuActions actions;
    actions.boundary = boundary;
    actions.printerSetup = [this] { SetUp_Printer(m_app, &m_window); };
    actions.pageSetup = [this] {
        QPrinter printer;
        QPageSetupDialog(&printer, &m_window).exec();
    };
    actions.shutdown = [this] { m_window.close(); };
    actions.changePassword = [this] { runPasswordChange(uiContext()); };
    actions.settings = [this](int bar, const QString &popup) {
        m_dispatcher.openWindow(QStringLiteral("Admin_Main"), bar, popup);
    };
    actions.help = [this] { Show_Help(m_app); };
    actions.about = [this] { m_dispatcher.openWindow(QStringLiteral("about"), 3, QStringLiteral("p_help")); };
    // Runs outside atBoundary: an exception here leaves buildMenus, and neither the user menu nor
    // the right-click menu is made.
    DoMenu(m_host, m_app.User_Role, actions);

    // A bad row of the installation is reported and left out; the other rows still make the menu.
    const MenuRowError rowError = [this](const QString &prompt, const std::exception &error) {
        // Needs an exception being handled, so rowError may be called only from inside a catch
        // block. The row's prompt is added to the routine name, which shows which row failed.
        reportCurrentError(QStringLiteral("CreateUserMenu: ") + prompt, error);
    };
    // Catches a failure of the whole step, such as reading the rows, so that the right-click menu
    // below is still bound.
    atBoundary(QStringLiteral("CreateUserMenu"), [&] {
        EvalContext context = evalContext();
        const QList<UserMenuBar> bars =
            userMenuBars(context, m_app.configuration().basePath(), m_app.User_ID, rowError);
        CreateUserMenu(m_host, bars, m_app, m_dispatcher, context, boundary, rowError);
    });
    bindContentMenu(m_app, m_window, boundary);
}

} // namespace remit
