#pragma once

class QMenu;

namespace remit {

class MainMenuHost;

// The bars of "Правка": undo, redo, cut, copy, paste and select all on the text input that has the
// focus, each enabled as that input allows it when the popup opens.
void addEditBars(MainMenuHost &host, QMenu *popup);

} // namespace remit
