// The command table: each part of the program registers its own commands here, as the program
// registers its windows.

#include "core/app/command_line.h"
#include "core/app/core_commands.h"
#include "remitctl/remitctl_run.h"
#include "transfers/transfers_commands.h"

namespace remit {

void registerAllCommands(CommandRegistry &registry)
{
    registerCoreCommands(registry);
    registerTransfersCommands(registry);
}

} // namespace remit
