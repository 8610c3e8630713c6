#pragma once

#include "ui/window/resizable.h"

#include <QPointer>

#include <vector>

class QWidget;

namespace remit {

// The resizer's walk over a real window: the window's own controls in child order, the direct
// members of each container, and the members of each page of a tab widget (one level of containers
// and tab widgets below a page). Controls a Qt layout places are left to their layout. A control
// carries its anchoring as the dynamic properties "lock_pos" and "lock_size" of ui/anchoring.h (and
// "MinWidth", "MinHeight"); the totals grid is marked with the property "itog_grid".
class ResizableWidgets {
public:
    explicit ResizableWidgets(QWidget *form);

    QList<ResizeItem *> items();
    // Writes the placed edges and fonts back to the widgets that still exist.
    void apply();

private:
    void walk(QWidget *parent, bool containerMembers, int depth);
    void add(QWidget *widget, bool inContainer);

    struct Entry {
        QPointer<QWidget> widget;
        ResizeItem item;
    };
    QWidget *m_form;
    std::vector<Entry> m_entries;
};

// One adjustment of `form` by its resizer, with redrawing held during the walk.
void adjustWindow(resizable &resizer, QWidget *form, bool llInit = false);

} // namespace remit
