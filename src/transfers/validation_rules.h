#pragma once

namespace remit {

struct TransferEnv;

// check_v29: true when the transfer in the context violates none of the rules of v29, tried in
// table order; the first rule whose condition holds decides (an empty condition holds, one that
// fails does not). In the normal mode (0) that rule's message (v29__03) is evaluated and, when it
// gives a text, shown in a warning box; then its command (v29__04) runs, through the closed command
// grammar only: any other text is refused. An error in the message or the command is swallowed,
// and after an error in the message the command does not run. In the silent mode (any other value)
// nothing is shown or run, and mcheckfull is true for the duration of the check.
bool check_v29(TransferEnv &env, int mode = 0);

} // namespace remit
