#pragma once

namespace remit {

class CommandRegistry;

// The transfers' commands of remitctl:
//   fee (--transfer KEY | --list KEY) [--alt-rounding] [--set NAME=EXPR ...]
//   lists [--mark K,...]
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

//   new-list [--from KEY], edit-list KEY, add-transfer LIST, edit-transfer KEY, copy-transfer KEY,
//     each [--type CONTROL=TEXT ...] [--set NAME=EXPR ...]
//   delete-list KEY, delete-transfer KEY
//   list-message LIST [--type ...], list-category LIST --type SelKat=N
void registerTransfersCommands(CommandRegistry &registry);

} // namespace remit
