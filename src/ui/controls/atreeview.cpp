/*
 * Init() settles which image list feeds setNodeImage(), so nodes get no pictures before it has
 * run. Mouse presses are split by button: a right press is handled here alone and emits NodeClick
 * directly, while the others go through QTreeWidget, whose itemClicked is passed on as NodeClick.
 */
#include "ui/controls/atreeview.h"

#include <QMouseEvent>

namespace remit {

atreeview::atreeview(QWidget *parent) : QTreeWidget(parent)
{
    setProperty("lock_pos", lock_pos);
    setProperty("lock_size", lock_size);
    setHeaderHidden(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { emit NodeClick(node); });
}

void atreeview::Init()
{
    QWidget *owner = window();
    m_images = ImageListControl.isEmpty() ? nullptr : owner->findChild<aimagelist *>(ImageListControl);
    if (!m_images) {
        m_images = new aimagelist(owner);
        m_images->setObjectName(QStringLiteral("_ImageList"));
        // The name is written back so that a second Init() finds this list instead of adding
        // another.
        ImageListControl = m_images->objectName();
    }
}

void atreeview::setNodeImage(QTreeWidgetItem *node, int index, int column)
{
    if (node && m_images && index >= 0 && index < m_images->images.size())
        node->setIcon(column, m_images->images.at(index));
}

void atreeview::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::RightButton) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (topLevelItemCount() == 0) {
        if (ShowMenu)
            ShowMenu();
        return;
    }
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    if (!node)
        return;
    // The node becomes current before the signal and the menu, so both can work on the current
    // item.
    setCurrentItem(node);
    if (IsNeedNodeClickRightMouseDown)
        emit NodeClick(node);
    if (ShowMenu)
        ShowMenu();
}

} // namespace remit
