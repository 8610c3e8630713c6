#pragma once

#include "transfers/window/list_controls.h"

#include <QList>
#include <QString>

namespace remit {

// The working window's rules of the toolbar, the keys, the double click and the two shortcut
// menus, as tables over what the window's cursors show, so that they hold without a screen.

// The grid that last had the focus (CursorTek; empty at opening counts as the lists grid).
using WorkingGrid = ListGrid;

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

// The commands the keys, the mouse and the menus start; EditPer's `mode` is 0 edit, 1 message of
// the whole list, 2 copy, 3 category of the whole list.
using WorkingCommand = ListCommand;

// The keys the window takes before its controls.
using WorkingKey = ListKey;

// The window's key table: the first row that matches.
WorkingCommand workingKey(WorkingKey key, const WorkingState &state);

// A double click on a row of either grid.
WorkingCommand workingDoubleClick(WorkingGrid grid, const WorkingState &state);

// One bar of a shortcut menu.
using WorkingMenuBar = ListMenuBar;
// The lists grid's shortcut menu, and the transfers grid's.
QList<WorkingMenuBar> listsMenu(const WorkingState &state);
QList<WorkingMenuBar> transfersMenu(const WorkingState &state);

// The toolbar buttons this window labels in its own words, with the flags it keeps on.
using WorkingToolbarLabels = ListToolbarLabels;

} // namespace remit
