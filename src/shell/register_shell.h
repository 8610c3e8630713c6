#pragma once

namespace remit {

struct ProgramParts;

// The windows of the shell that menu rows open by name: the users administration.
void registerShell(ProgramParts &parts);

} // namespace remit
