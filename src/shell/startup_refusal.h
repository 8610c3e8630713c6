#pragma once

#include <QString>

namespace remit {

// A refusal shown before any window exists (a blank in the program's path): a box with the
// exclamation icon and OK. The text also goes to the error stream, so a start from a script or a
// test sees why the program ended; with REMIT_NO_GUI_BOXES set the box itself is left out.
void showStartupRefusal(const QString &text, const QString &caption);

// True when REMIT_NO_GUI_BOXES asks for no boxes: every message then goes to the error stream and
// takes its default button.
bool guiBoxesDisabled();

} // namespace remit
