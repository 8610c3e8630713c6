/*
 * Ties two window names to handlers that open the windows, so a menu row reaches a window knowing
 * just its name.
 */
#include "transfers/forms/register_transfers.h"

#include "core/app/user_menu_command.h"
#include "transfers/forms/spr_pack.h"
#include "transfers/forms/spr_per.h"
#include "ui/window/program_parts.h"

namespace remit {

void registerTransfers(ProgramParts &parts)
{
    // The handler keeps the address of parts.procedures, so `parts` must outlive it; context() is
    // called at each opening.
    parts.windows.registerWindow(
        QStringLiteral("spr_per"),
        [context = parts.uiContext, functions = &parts.procedures](int bar, const QString &popup) {
            spr_per::open(context(), functions, bar, popup);
        });
    parts.windows.registerWindow(
        QStringLiteral("spr_pack"),
        [context = parts.uiContext, functions = &parts.procedures](int bar, const QString &popup) {
            spr_pack::open(context(), functions, bar, popup);
        });
}

} // namespace remit
