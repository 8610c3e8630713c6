#pragma once

namespace remit {

class CommandRegistry;

// The application core's commands of remitctl:
//   user set-password LOGIN   reads the password from standard input (one line, never an
//                             argument) and gives the live user LOGIN a salted verifier of it;
//                             prints {"user": LOGIN, "v09__01": ID}. It needs no --user: whoever
//                             holds the installation's files may let a user back in.
void registerCoreCommands(CommandRegistry &registry);

} // namespace remit
