/*
 * Connects the rectangle resizer to live widgets. The constructor walks the window and takes a
 * snapshot of each control, the resizer changes the snapshots through the pointers from items(),
 * and apply writes the differences back. adjustWindow runs these steps in that order with a fresh
 * walk each time. Since the resizer pairs its rows with controls by position, the walk's order is
 * part of the contract between the two.
 */
#include "ui/window/resizable_walk.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

namespace remit {

namespace {

// An absent or non-numeric property gives no value rather than 0, because the resizer treats a
// lock property of 0 as present.
std::optional<int> intProperty(const QWidget *w, const char *name)
{
    const QVariant v = w->property(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return n;
}

bool placedByLayout(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(w)) >= 0;
}

// A plain frame, group box or bare widget holding other controls.
bool isContainer(const QWidget *w)
{
    const QMetaObject *meta = w->metaObject();
    // The exact class is compared, since labels and table views also derive from QFrame and must
    // not be opened as containers. Subclasses of QGroupBox do count.
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject
        || qobject_cast<const QGroupBox *>(w) != nullptr;
}

QList<QWidget *> directControls(QWidget *parent)
{
    QList<QWidget *> result;
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs have positions of their own on the screen and do not
        // follow this window's size.
        if (w && !w->isWindow() && !placedByLayout(w))
            result << w;
    }
    return result;
}

ResizeItem::Kind kindOf(const QWidget *w)
{
    // Tested first, because a marked table view would otherwise be taken for an ordinary grid.
    if (w->property("itog_grid").toBool())
        return ResizeItem::Kind::TotalsGrid;
    if (qobject_cast<const QTableView *>(w))
        return ResizeItem::Kind::Grid;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QStatusBar *>(w))
        return ResizeItem::Kind::KeepsHeight;
    return ResizeItem::Kind::Other;
}

} // namespace

ResizableWidgets::ResizableWidgets(QWidget *form) : m_form(form)
{
    walk(form, false, 0);
}

void ResizableWidgets::add(QWidget *widget, bool inContainer)
{
    ResizeItem item;
    item.geometry = widget->geometry();
    // pointSize() is -1 for a font set in pixels; it is stored as 0, which makes both the resizer
    // and apply leave the font alone.
    item.fontSize = widget->font().pointSize() > 0 ? widget->font().pointSize() : 0;
    item.kind = kindOf(widget);
    item.inContainer = inContainer;
    item.lockPos = intProperty(widget, "lock_pos");
    item.lockSize = intProperty(widget, "lock_size");
    item.minWidth = intProperty(widget, "MinWidth");
    item.minHeight = intProperty(widget, "MinHeight");
    m_entries.push_back({widget, item});
}

void ResizableWidgets::walk(QWidget *parent, bool containerMembers, int depth)
{
    for (QWidget *w : directControls(parent)) {
        // A control is added before its members, so a parent's row precedes theirs.
        add(w, containerMembers);
        if (containerMembers)
            continue; // members of deeper containers are not met
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // A tab widget directly in the window is entered at depth 0, one on a page only while
            // visible, and deeper ones not at all. The tab widget itself has been added in each
            // case.
            if (depth > 1 || (depth == 1 && !tabs->isVisible()))
                continue;
            for (int i = 0; i < tabs->count(); ++i)
                walk(tabs->widget(i), false, depth + 1);
        } else if (isContainer(w)) {
            // The flag marks the members as inContainer, which makes the resizer scale all their
            // edges unless they are anchored.
            walk(w, true, depth);
        }
    }
}

QList<ResizeItem *> ResizableWidgets::items()
{
    QList<ResizeItem *> result;
    // The pointers lead into m_entries and stay valid because entries are added only during
    // construction; they must not outlive this object.
    for (Entry &e : m_entries)
        result << &e.item;
    return result;
}

void ResizableWidgets::apply()
{
    for (Entry &e : m_entries) {
        if (!e.widget)
            continue;
        if (e.widget->geometry() != e.item.geometry)
            e.widget->setGeometry(e.item.geometry);
        // Setting a font makes its size explicit on the widget, so an unchanged one is left to go
        // on following its parent.
        if (e.item.fontSize > 0 && e.widget->font().pointSize() != e.item.fontSize) {
            QFont font = e.widget->font();
            font.setPointSize(e.item.fontSize);
            e.widget->setFont(font);
        }
    }
}

void adjustWindow(resizable &resizer, QWidget *form, bool llInit)
{
    if (!form || !resizer.IsResize)
        return;
    // The earlier state is restored rather than simply switched on, so a caller already holding
    // back redrawing keeps its hold.
    const bool updates = form->updatesEnabled();
    form->setUpdatesEnabled(false);
    ResizableWidgets walk(form);
    resizer.AdjustControls(form->size(), walk.items(), llInit);
    walk.apply();
    form->setUpdatesEnabled(updates);
}

} // namespace remit
