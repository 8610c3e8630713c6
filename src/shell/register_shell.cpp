/*
 * Registers the opener of "Admin_Main", which asks for the UI context anew at each opening.
 */
#include "shell/register_shell.h"

#include "core/app/user_menu_command.h"
#include "shell/admin_main.h"
#include "ui/window/program_parts.h"

namespace remit {

void registerShell(ProgramParts &parts)
{
    parts.windows.registerWindow(
        QStringLiteral("Admin_Main"),
        [context = parts.uiContext](int bar, const QString &popup) { admin_main::open(context(), bar, popup); });
}

} // namespace remit
