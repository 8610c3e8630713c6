/*
 * Turns mouse actions on a grid's column headers into calls on the grid, which decides what they
 * mean. The release handler stores the modifier keys before it calls the base class, because the
 * base class emits sectionClicked from within that call and the connected lambda reads them.
 */
#include "ui/grid/grid_header_view.h"

#include "ui/grid/smart_grid.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace remit {

grid_header::grid_header(smart_grid &grid) : QHeaderView(Qt::Horizontal, &grid), m_grid(grid)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    setMinimumSectionSize(1);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logical) { m_grid.headerClicked(logical, m_releaseModifiers); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { m_grid.headerMoved(); });
    connect(this, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { m_grid.headerResized(logical, size); });
}

void grid_header::mousePressEvent(QMouseEvent *event)
{
    // The grid hears of a press with any button, with section -1 when it falls beside the columns.
    // Only the left button reaches the base class, so other buttons start no click, move or
    // resize.
    m_grid.headerPressed(logicalIndexAt(event->position().toPoint()), event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        QHeaderView::mousePressEvent(event);
}

void grid_header::mouseReleaseEvent(QMouseEvent *event)
{
    // The click is decided when the button comes up, so the Shift key counts as it is then.
    m_releaseModifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

void grid_header::contextMenuEvent(QContextMenuEvent *event)
{
    m_grid.headerRightClicked(event->pos(), event->globalPos());
    event->accept();
}

} // namespace remit
