#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QTreeWidget>

#include <functional>

namespace remit {

// The pictures a tree takes its node pictures from, by index.
class aimagelist : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QList<QIcon> images;
};

// The tree view of the windows: its node pictures come from an image list of its window, named by
// ImageListControl; a right click on a node selects it, counts as a click on it (while
// IsNeedNodeClickRightMouseDown) and opens the ShowMenu hook, as a right click on an empty tree does.
class atreeview : public QTreeWidget {
    Q_OBJECT
public:
    explicit atreeview(QWidget *parent = nullptr);

    // The object name of the window's image list.
    QString ImageListControl = QStringLiteral("ImageList");
    bool IsNeedNodeClickRightMouseDown = true;
    int lock_pos = 0;
    int lock_size = 0;
    // The shortcut menu; the tree has none of its own.
    std::function<void()> ShowMenu;

    // Finds the image list, or adds one named "_ImageList" to the window when there is none.
    void Init();
    aimagelist *imageList() const { return m_images; }
    // The node's picture from the image list; an index outside the list gives none.
    void setNodeImage(QTreeWidgetItem *node, int index, int column = 0);

signals:
    void NodeClick(QTreeWidgetItem *node);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    aimagelist *m_images = nullptr;
};

} // namespace remit
