#pragma once

#include "ui/controls/plain_controls.h"

#include <QPointer>

namespace remit {

class SColumn;
class smart_grid;

// The find/filter box of a window's smart grids (member Ctl_FF of the window, one for all its
// grids): a small text box over the grid's last visible row, under the column typed into. In find
// mode every change of its text moves to the first row that matches, in filter mode it filters
// the grid by the column. Enter keeps the result and closes the box; Esc empties the text first.
class viewfiltrfind : public vcnt {
    Q_OBJECT
public:
    explicit viewfiltrfind(QWidget *window);

    // The window's box, made (hidden and disabled) when it has none and `create` is set.
    static viewfiltrfind *of(QWidget *window, bool create);

    int Mode = 1; // 1 find, 2 filter
    QString TypeColumn;
    QString FilterFull;
    SColumn *ParentColumn = nullptr;
    vtxt *Text1;
    vimg *Image1;
    smart_grid *grid() const { return m_grid; }

    // Opens on a column with a mode and the first text, and runs the first find or filter.
    void Init(smart_grid &grid, SColumn &column, int mode, const QString &text);
    void Exit();
    void Find();
    void Filtr();
    // The text as the find and the filter read it.
    QString text() const;
    void setVisible(bool visible) override;

    // What Text1 does with its events.
    void InteractiveChange();
    bool KeyPress(class QKeyEvent *event);

private:
    QPointer<smart_grid> m_grid;
    bool m_exiting = false;
};

} // namespace remit
