/*
 * Carries column widths, places and visibility both ways between the SColumn records and the Qt
 * header. applyColumns pushes the records onto the view with m_applying raised, and headerMoved
 * and headerResized write the user's changes back, ignoring events while that flag is up. A sort
 * takes a press and then a click with no section move between them, tracked by IsSort.
 */
#include "ui/grid/grid_header_view.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_totals_row.h"
#include "ui/grid/smart_grid.h"

#include <QHeaderView>

namespace remit {

// ---- columns on the view -----------------------------------------------------------------------

GridHeights smart_grid::heights() const
{
    return m_heights;
}

void smart_grid::setHeights(const GridHeights &heights)
{
    m_heights = heights;
    m_header->setFixedHeight(qMax(1, heights.header));
    verticalHeader()->setDefaultSectionSize(qMax(1, heights.row));
    if (oAgrGrid)
        SetSizePosItogGrid();
}

void smart_grid::applyColumns()
{
    m_applying = true;
    normaliseColumnOrder(m_columns);
    for (int i = 0; i < ColumnCount(); ++i) {
        const SColumn &c = column(i);
        setColumnWidth(i, qMax(0, c.Width));
        setColumnHidden(i, !c.Visible);
    }
    // Places are settled from left to right, so a move never disturbs those already done. With A B
    // C on screen and places C=1, A=2, B=3, the first pass moves C to the front, giving C A B, and
    // the later passes move nothing.
    for (int place = 1; place <= ColumnCount(); ++place) {
        for (int i = 0; i < ColumnCount(); ++i) {
            if (column(i).ColumnOrder == place && m_header->visualIndex(i) != place - 1)
                m_header->moveSection(m_header->visualIndex(i), place - 1);
        }
    }
    m_applying = false;
    m_model->refreshHeaders();
    viewport()->update();
    if (oAgrGrid)
        oAgrGrid->update();
}

void smart_grid::headerPressed(int logicalIndex, const QPoint &pos)
{
    if (logicalIndex < 0 || logicalIndex >= ColumnCount())
        return;
    SHeader &h = column(logicalIndex).SHeader1;
    h.lnMouseX = pos.x();
    h.lnMouseY = pos.y();
    h.IsSort = true;
}

void smart_grid::headerClicked(int logicalIndex, Qt::KeyboardModifiers modifiers)
{
    if (logicalIndex < 0 || logicalIndex >= ColumnCount())
        return;
    SColumn &c = column(logicalIndex);
    if (!c.SHeader1.IsSort)
        return;
    c.SHeader1.IsSort = false;
    setOrderShift(c, modifiers.testFlag(Qt::ShiftModifier));
}

void smart_grid::headerMoved()
{
    if (m_applying)
        return;
    for (int i = 0; i < ColumnCount(); ++i) {
        // visualIndex counts from 0, ColumnOrder from 1.
        column(i).ColumnOrder = m_header->visualIndex(i) + 1;
        // The release that ends a drag does not sort.
        column(i).SHeader1.IsSort = false;
    }
    if (oAgrGrid)
        oAgrGrid->update();
}

void smart_grid::headerResized(int logicalIndex, int newSize)
{
    if (m_applying || logicalIndex < 0 || logicalIndex >= ColumnCount())
        return;
    // A hidden column keeps its stored Width, which ShowHideColumn needs to show it again.
    if (!isColumnHidden(logicalIndex))
        column(logicalIndex).Width = newSize;
    if (oAgrGrid)
        oAgrGrid->update();
}

void smart_grid::headerRightClicked(const QPoint &pos, const QPoint &globalPos)
{
    const int logical = m_header->logicalIndexAt(pos);
    if (logical >= 0 && logical < ColumnCount())
        SetOption(column(logical), globalPos);
}

} // namespace remit
