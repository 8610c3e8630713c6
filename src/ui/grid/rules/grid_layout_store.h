#pragma once

#include "ui/grid/rules/grid_column.h"

#include <QString>

namespace remit {

class WorkArea;

// The grid's header and row heights.
struct GridHeights {
    int header = 17;
    int row = 17;
    bool operator==(const GridHeights &) const = default;
};

// The key of a grid's rows: the window's name, "_", the grid's name, and "_" with the grid's tag
// when it has one; trimmed and upper-cased.
QString gridLayoutKey(const QString &formName, const QString &gridName, const QString &tag = {});

// The grid's layout version as the integer field Version holds it. Whole versions are stored as
// they are; a version with decimals (0.1, 0.11) is stored as minus its ten-thousandths, so each
// version has its own number and no whole version shares it.
int storedLayoutVersion(double version);

// The per-workstation layout of the grids in DATA\GRDSTYLE.DBF, one row per column of each grid.
// Rows are found by a scan in record order; the first matching row wins.
class GridLayoutStore {
public:
    // `table` is the open layout table; null when it is not open.
    explicit GridLayoutStore(WorkArea *table) : m_table(table) {}

    enum class Loaded {
        NotOpen, // no table: the design stays, nothing is stored
        Written, // no rows, another version or a failed read: rows written from the design
        Applied, // the stored layout is on the columns
        Unused,  // rows of this version exist, but the grid does not apply stored layouts
    };
    // The grid's creation: reads its rows and applies them to the columns, or writes them anew.
    Loaded load(const QString &key, double version, bool isNeedSaveSize, GridColumns &columns, GridHeights &heights);
    // The grid's destruction: each column's row takes the present layout. A column without a row
    // gets none.
    void save(const QString &key, bool isNeedSaveSize, const GridColumns &columns, const GridHeights &heights);

private:
    // The first row of the key (with that column index when `ind` is above 0); 0 for none.
    qint64 findRow(const QString &key, int ind = 0);
    void reset(const QString &key, double version, const GridColumns &columns, const GridHeights &heights);
    void apply(const QString &key, GridColumns &columns, GridHeights &heights);

    WorkArea *m_table;
};

// The columns' display places made 1..n again, in the order they ask for (ties by index).
void normaliseColumnOrder(GridColumns &columns);

// The grid's creation, before the stored layout: each column's design values are recorded.
void recordDesignLayout(GridColumns &columns);
// The reset to the design layout: fonts, widths, visibility, captions and places from the
// recorded design values, and the design heights.
void restoreDesignLayout(GridColumns &columns, GridHeights &heights, const GridHeights &design);

} // namespace remit
