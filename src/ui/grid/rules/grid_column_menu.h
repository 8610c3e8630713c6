#pragma once

#include "ui/grid/rules/grid_column.h"

#include <QList>
#include <QString>

namespace remit {

// One item of the header menu of a smart grid, with whether it is enabled and ticked.
struct ColumnMenuItem {
    enum class Action {
        Separator,
        ClearOrderColumn,
        ClearOrderAll,
        ClearFilterColumn,
        ClearFilterAll,
        ToggleTotal,
        Options,
        Print,
        Defaults,
        ShowHide, // shows or hides the column at `column`
    };
    Action action = Action::Separator;
    QString prompt;
    bool enabled = true;
    bool checked = false;
    int column = -1; // index in the grid's columns, for ShowHide

    bool isSeparator() const { return action == Action::Separator; }
};

// What the grid's state gives the menu.
struct ColumnMenuState {
    int countColumnIndex = 0;
    QString totalFiltr;
    bool isCustomPrint = false;
    bool columnIsNumeric = false; // the clicked column's value is a number
};

// The header menu of `column`: sort and filter removal, its total, the settings, the reset, and
// one item per column (in index order) that shows or hides it.
QList<ColumnMenuItem> columnMenuItems(const GridColumns &columns, const SColumn &column, const ColumnMenuState &state);

} // namespace remit
