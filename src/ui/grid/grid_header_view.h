#pragma once

#include <QHeaderView>

namespace remit {

class smart_grid;

// The column headers of a smart grid. A press arms the pressed column's header, the click that
// ends it sorts (with the Shift state of that click), a drag that moves the column disarms it,
// and a right click on a header opens the column menu.
class grid_header : public QHeaderView {
    Q_OBJECT
public:
    explicit grid_header(smart_grid &grid);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    smart_grid &m_grid;
    Qt::KeyboardModifiers m_releaseModifiers;
};

} // namespace remit
