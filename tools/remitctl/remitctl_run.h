#pragma once

#include <QStringList>

namespace remit {

class CommandRegistry;

// Every command of every part of the program, in the order `remitctl help` lists them.
void registerAllCommands(CommandRegistry &registry);

// One run of remitctl over its arguments (without the program name); the process's exit status.
int runRemitctl(const QStringList &arguments);

} // namespace remit
