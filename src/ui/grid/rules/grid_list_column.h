#pragma once

#include "platform/xbase/schema.h"
#include "ui/grid/rules/grid_column.h"
#include "ui/grid/rules/grid_layout_store.h"

namespace remit {

class DataSession;
class WorkArea;

// The working list _ListColumn of the grid-property dialog: one row per column of the grid, made
// in the window's data session, edited by the dialog, and applied to the grid on OK.
namespace list_column {

QString alias(); // "_ListColumn"
Schema schema();

// Creates the list (or empties the open one) with its tags Tag1 (Column_Order, in force) and
// Tag2 (Column_Ind), and adds a row per column in index order; the list stands on its first row.
WorkArea &fill(DataSession &session, const GridColumns &columns, const GridHeights &heights);

// OK of the dialog: the heights from the first row, then for column i everything from row i.
// Sort places and filters pass through unchanged.
void apply(WorkArea &list, GridColumns &columns, GridHeights &heights);

} // namespace list_column

} // namespace remit
