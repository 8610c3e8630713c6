#pragma once

#include <QWidget>

namespace remit {

class smart_grid;

// The totals row under a smart grid: one line in the strip the grid gives up at the bottom of its
// rows, each total right-aligned under its column. It follows the grid's columns as they stand at
// each paint (places, widths, hidden columns, horizontal scrolling), in each column's font without
// the italic. It never takes the focus.
class itog_grid : public QWidget {
    Q_OBJECT
public:
    explicit itog_grid(smart_grid &grid);

    // The text shown under the column at that index; empty where there is no total.
    QString cellText(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    smart_grid &m_grid;
};

} // namespace remit
