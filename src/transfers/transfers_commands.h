#pragma once

namespace remit {

class CommandRegistry;

// The transfers' commands of remitctl:
//   fee (--transfer KEY | --list KEY) [--alt-rounding] [--set NAME=EXPR ...]
//   lists
//   recount [LIST ...]
//   import-check (--package | --text-list)
void registerTransfersCommands(CommandRegistry &registry);

} // namespace remit
