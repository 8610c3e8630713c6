#pragma once

#include <QList>
#include <QString>

namespace remit {

// The working window's rules of the toolbar, the keys, the double click and the two shortcut
// menus, as tables over what the window's cursors show, so that they hold without a screen.

// The grid that last had the focus (CursorTek; empty at opening counts as the lists grid).
enum class WorkingGrid { Lists, Transfers };

// What the rules look at.
struct WorkingState {
    WorkingGrid grid = WorkingGrid::Lists;
    bool hasList = false;     // ListSpis has a current row
    bool listWorking = false; // and that list is in state 0
    bool hasTransfer = false; // ListPer has a current row
    bool payable = false;     // check_s20
};

// RefreshToolBars: the window's four changing flags.
struct WorkingFlags {
    bool lAllowNew = false;
    bool lAllowEd = false;
    bool lAllowDelete = false;
    bool lAllowSave = false;
    bool operator==(const WorkingFlags &) const = default;
};
WorkingFlags workingFlags(const WorkingState &state);

// The commands the keys, the mouse and the menus start.
struct WorkingCommand {
    enum Kind {
        None, // not the window's: the framework's keys and the grid's typing go on
        FocusLists,
        FocusTransfers,
        AddNew,
        Edit,
        Delete,
        AddPer,
        EditPer, // `mode`: 0 edit, 1 message of the whole list, 2 copy, 3 category of the whole list
        DelPer,
        Mark, // `mode`: the marking mode 1 ... 8 on Flag_Sel of ListSpis, then GetSelSpis
    };
    Kind kind = None;
    int mode = 0;
    bool operator==(const WorkingCommand &) const = default;
};

// The keys the window takes before its controls; the widget names the key codes behind them.
enum class WorkingKey {
    GridSwitch,
    Insert,
    Delete,
    F4,
    Enter,
    Space,     // mark or unmark
    Plus,      // mark all
    Minus,     // unmark all
    Star,      // invert
    ShiftUp,   // toggle and up
    ShiftDown, // toggle and down
    MarkToTop, // mark from the top to here
    MarkToEnd, // mark from here to the end
    Other,
};

// The window's key table: the first row that matches.
WorkingCommand workingKey(WorkingKey key, const WorkingState &state);

// A double click on a row of either grid.
WorkingCommand workingDoubleClick(WorkingGrid grid, const WorkingState &state);

// One bar of a shortcut menu.
struct WorkingMenuBar {
    int bar = 0;
    QString prompt;
    bool available = false;
    WorkingCommand command;
};
// The lists grid's shortcut menu, and the transfers grid's.
QList<WorkingMenuBar> listsMenu(const WorkingState &state);
QList<WorkingMenuBar> transfersMenu(const WorkingState &state);

// The toolbar buttons this window labels in its own words, with the flags it keeps on.
struct WorkingToolbarLabels {
    static inline const QString Save = QStringLiteral("Оплатить");
    static inline const QString Import = QStringLiteral("Прием информации");
    static inline const QString Export = QStringLiteral("Передача информации");
};

} // namespace remit
