#pragma once

namespace remit {

class ProgramMenus;

// The windows and wrapped procedures that rows of v02 open by name. Each part of the program adds
// its windows here as it is built, and the installation's rows (install/seed/v02.csv) that open
// them; a row naming a window missing here is reported when it is chosen.
void registerMenuWindows(ProgramMenus &menus);

} // namespace remit
