#pragma once

#include "transfers/window/list_controls.h"

#include <QList>

namespace remit {

// The confirmed transfers window's rules of the toolbar, the keys, the double click and the two
// shortcut menus, as tables over what the window's cursors show.

// What the rules look at.
struct ConfirmedState {
    ListGrid grid = ListGrid::Lists;
    bool hasList = false;     // ListSpis has a current row
    bool hasTransfer = false; // ListPer has a current row
};

// RefreshToolBars: the window's changing flags; New and Save stay off.
struct ConfirmedFlags {
    bool lAllowEd = false;
    bool lAllowDelete = false;
    bool operator==(const ConfirmedFlags &) const = default;
};
ConfirmedFlags confirmedFlags(const ConfirmedState &state);

// EditPer's modes in this window.
namespace ConfirmedEditPer {
constexpr int View = 0;
constexpr int Copy = 2;
} // namespace ConfirmedEditPer

// The window's key table: the first row that matches. Insert does nothing anywhere; Delete acts
// only while the toolbar's Delete is enabled.
ListCommand confirmedKey(ListKey key, const ConfirmedState &state);

// A double click on a row of either grid: the toolbar's Edit on a list, the view of a transfer.
ListCommand confirmedDoubleClick(ListGrid grid, const ConfirmedState &state);

// The lists grid's shortcut menu ("Просмотреть список", "Аннулировать список"), and the transfers
// grid's ("Просмотреть перевод", "Скопировать перевод"); bars that are not available are left out.
QList<ListMenuBar> confirmedListsMenu(const ConfirmedState &state);
QList<ListMenuBar> confirmedTransfersMenu(const ConfirmedState &state);

} // namespace remit
