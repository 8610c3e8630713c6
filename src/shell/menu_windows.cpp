/*
 * Registers openers under the window names "about" and "spr_db_index". The dispatcher keeps the
 * functions, each holding a pointer to the ProgramMenus object, which therefore has to live as
 * long as they can be called.
 */
#include "shell/menu_windows.h"

#include "core/app/csfw.h"
#include "core/upgrade/index_service.h"
#include "shell/about_window.h"
#include "shell/menu_program.h"
#include "ui/window/menu_wrapper.h"

namespace remit {

void registerMenuWindows(ProgramMenus &menus)
{
    MenuDispatcher &windows = menus.dispatcher();
    ProgramMenus *program = &menus;

    windows.registerWindow(QStringLiteral("about"), [program](int, const QString &) {
        AboutWindow::open(program->window(), program->app().programDir());
    });

    // The index rebuild of the service menu, with its messages.
    windows.registerWindow(QStringLiteral("spr_db_index"), [program](int bar, const QString &popup) {
        // Fetched at each choice, not at registration, and copied into the wrapped procedure.
        const UiContext context = program->uiContext();
        menu_wrapper::run(context, bar, popup, [context, program](menu_wrapper &) {
            IndexServiceContext index;
            index.programDir = context.oapp->programDir();
            index.basePath = context.oapp->configuration().basePath();
            index.prompter = context.prompter;
            // Holds the application pointer alone, so it does not depend on the local context.
            index.errMessage = [app = context.oapp](const QString &text) { app->ErrMessage(text); };
            index.functions = program->dispatcher().context.functions;
            db_index(index);
        });
    });
}

} // namespace remit
