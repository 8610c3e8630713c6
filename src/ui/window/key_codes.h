#pragma once

#include <QKeySequence>

class QKeyEvent;

namespace remit {

// The keys the window classes, the controls and the concrete windows test, in one place. A key
// handler asks `isKey(event, KL_...)` and never spells a Qt key itself.
enum KeyCode {
    KL_NONE = 0,
    KL_OPEN,      // Enter
    KL_CTRL_OPEN, // Ctrl+Enter
    KL_ROLLBACK,  // Esc
    KL_NEW,       // Insert
    KL_DEL,       // Delete
    KL_EDIT,      // F4
    KL_FIND,      // F2
    KL_SEL,       // Space
    KL_SELALL,    // "+"
    KL_SELUN,     // "-"
    KL_SELREV,    // "*"
    KL_SELUP,     // Shift+Up
    KL_SELDOWN,   // Shift+Down
    KL_SELHOME,   // Shift+Home
    KL_SELEND,    // Shift+End
    KL_LIST_HOME, // Ctrl+Home
    KL_LIST_END,  // Ctrl+End
    KL_PREV_DOC,  // Ctrl+PgUp
    KL_NEXT_DOC,  // Ctrl+PgDn
    KL_NEXT_OBJ,  // F6
    KL_GRID_SUM,  // "="
    KL_TAB,       // Tab: from one grid of a window to the other
};

bool isKey(const QKeyEvent *event, KeyCode code);
// The first constant the key stands for, or KL_NONE.
KeyCode keyCodeOf(const QKeyEvent *event);
// The key of a constant, for shortcuts and menu labels.
QKeySequence keySequenceOf(KeyCode code);
// Ctrl and a letter with no Shift or Alt: the window classes' Ctrl+S, Ctrl+U, Ctrl+R, Ctrl+P, Ctrl+F.
bool isCtrlLetter(const QKeyEvent *event, char letter);

} // namespace remit
