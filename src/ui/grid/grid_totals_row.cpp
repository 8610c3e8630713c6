/*
 * Paints the totals line under a smart grid. Each paint walks the grid's columns, takes place and
 * width from the horizontal header and gets the text from cellText, which asks the grid for the
 * total. No total or layout is kept here, so a change shows only after a repaint.
 */
#include "ui/grid/grid_totals_row.h"

#include "ui/grid/grid_model.h"
#include "ui/grid/smart_grid.h"

#include <QHeaderView>
#include <QPainter>

namespace remit {

itog_grid::itog_grid(smart_grid &grid) : QWidget(&grid), m_grid(grid)
{
    setObjectName(grid.objectName() + QStringLiteral("_grdAgr"));
    setFocusPolicy(Qt::NoFocus);
    // A disabled widget would paint with the greyed Disabled colours, which is why paintEvent
    // names the Active palette group.
    setEnabled(false);
    setAutoFillBackground(true);
}

QString itog_grid::cellText(int column) const
{
    const SColumn &c = m_grid.column(column);
    if (c.Aggregate.trimmed().isEmpty())
        return {};
    const Value total = m_grid.totalOf(c);
    return gridCellText(total, total.decimals()).trimmed();
}

void itog_grid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Active, QPalette::Base));
    QHeaderView *header = m_grid.horizontalHeader();
    // The row's left edge is the grid's rows' left edge: header positions count from there.
    const int offset = header->geometry().left() - geometry().left();
    p.setPen(palette().color(QPalette::Active, QPalette::Mid));
    for (int i = 0; i < m_grid.ColumnCount(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const int x = header->sectionViewportPosition(i) + offset;
        const int w = header->sectionSize(i);
        if (x + w < 0 || x > width())
            continue;
        // Drawing a total leaves the text colour in the pen, so each column sets the line colour
        // again.
        p.setPen(palette().color(QPalette::Active, QPalette::Mid));
        p.drawLine(x + w - 1, 0, x + w - 1, height());
        const QString text = cellText(i);
        if (text.isEmpty())
            continue;
        const SColumn &c = m_grid.column(i);
        QFont font(c.Font.name);
        font.setPointSize(qMax(1, c.Font.size));
        font.setBold(c.Font.bold);
        p.setFont(font);
        p.setPen(palette().color(QPalette::Active, QPalette::Text));
        // With x 100 and w 75 the text's box covers 102 to 170, clear of the line at 174.
        p.drawText(QRect(x + 2, 0, w - 6, height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    p.setPen(palette().color(QPalette::Active, QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace remit
