#pragma once

namespace remit {

class CommandRegistry;

// The transfers' commands of remitctl:
//   fee (--transfer KEY | --list KEY) [--alt-rounding] [--set NAME=EXPR ...]
//   lists
//   recount [LIST ...]
//   import-check (--package | --text-list)
//   check-transfer (--list KEY | --transfer KEY) --mode MODE [--type CONTROL=TEXT ...] [--set NAME=EXPR ...]
//   check-list --mode ADD|EDIT [--list KEY] [--type CONTROL=TEXT ...] [--set NAME=EXPR ...]
//   find-list NUMBER DD.MM.YYYY
//   control-digit
//   confirm --batch B [--receipt-pdf FILE] [LIST ...]
//   copy-list KEY
//   transfers LIST [--confirmed]
//   print-list LIST [--confirmed] --pdf FILE
void registerTransfersCommands(CommandRegistry &registry);

} // namespace remit
