#pragma once

#include "platform/xbase/schema.h"

namespace remit {

struct ContextList;
struct TransferEnv;

// What the working lists window has in its session when it opens the dialogs, for a caller that
// runs them without the window: the list `row` (a v20_ or v20 row of that layout) as the current
// row of ListSpis (made when missing), and ListVal on its transfer currency. The lookup cursors and
// ListPerSum come from openWorkingCursors.
void showListToDialogs(TransferEnv &env, const Record &row, const Schema &schema);

// The list header dialog's variables as the working lists window fills them (declared by the
// caller, listHeaderVariables()): a new list (`editing` false) takes the sender, currencies,
// accounts and banks of `from` when there is one, else both currencies are the first national
// currency of ListVal; an edited list takes everything of `from`, number, date and contract flag
// included.
void setListHeaderVariables(TransferEnv &env, const ContextList *from, bool editing);

} // namespace remit
