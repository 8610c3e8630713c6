#pragma once

#include "platform/xbase/value.h"
#include "ui/controls/splitter_range.h"

#include <QPointer>
#include <QSplitter>

#include <functional>
#include <vector>

class QRubberBand;

namespace remit {

class aform;

// A bar between two panes of one container: split_v between a left and a right pane, split_h
// between a top and a bottom one. The user drags the bar with the left button; while the button
// is held only a line is drawn where the bar would go, and the panes are resized once, on release,
// never past the limits of the range. The position is the bar's leading edge in pixels from the
// container's edge (the container is the splitter itself: it holds both panes). With
// IsNeedRestorePos the position is kept per workstation in USER.INI under "SplitPosition".
class splitter : public QSplitter {
    Q_OBJECT
public:
    ~splitter() override;

    // The pointer over the bar: 9 (west–east sizing) for split_v, 7 (north–south) for split_h.
    const int MousePointer;
    int lock_pos = 0;
    int lock_size;
    int DeltaMove = 0;
    bool lCallResize = false;
    // Kept for the windows' sake; this platform has no run-time bindings to release.
    bool lClearDll = false;
    bool IsNeedRestorePos = false;
    // Called at the end of every MovePane that passed its checks and of every drag that started.
    std::function<void()> AfterMoveSplitter;

    // The usage notes live in the class comment above; it does nothing.
    void ReadMe() const {}

    // The two panes, first (left or top) and second (right or bottom); they become the
    // splitter's children. Either may be null until the window has built it.
    void setPanes(QWidget *first, QWidget *second);
    QWidget *firstPane() const;
    QWidget *secondPane() const;

    std::optional<int> RangeMin() const { return m_range.RangeMin; }
    std::optional<int> RangeMax() const { return m_range.RangeMax; }
    void RangeMin_Assign(double value) { m_range.RangeMin_Assign(value); }
    void RangeMax_Assign(double value) { m_range.RangeMax_Assign(value); }
    const SplitterRange &range() const { return m_range; }

    // The bar's leading edge, its size across, and the container's size along the bar's axis.
    int position() const;
    int barSize() const { return handleWidth(); }
    int containerSize() const;

    // Moves the bar to `position` and resizes the panes. Nothing happens when it is not a number,
    // lies outside RangeMin..RangeMax (both allowed) or a pane is missing.
    void MovePane(const Value &to);
    // Adds a control to the pool hidden during a drag, once; a name is looked up in the window.
    void ItemToHide(QWidget *item);
    void ItemToHide(const QString &name);
    int nItemsToHide() const { return int(m_itemsToHide.size()); }

    // The key in USER.INI: the window's caption, trimmed, "_" and the object name.
    QString positionKey() const;
    // The stored position, 0 when there is none worth restoring.
    int storedPosition() const;
    void RestorePos();
    void SavePos();
    // The folder of USER.INI; by default the program directory of the window's application.
    void setProfileDir(const QString &dir) { m_profileDir = dir; }
    QString profileDir() const;

    // Unset ends of the range become 20 % and 80 % of the container; then RestorePos when asked.
    void Init();
    // Drops the pool and, with IsNeedRestorePos, writes the position (moved or not). The window
    // calls it from its own Destroy while its caption is still the design one.
    void Destroy();

    bool isDragging() const { return m_dragging; }

protected:
    splitter(Qt::Orientation orientation, QWidget *parent);
    QSplitterHandle *createHandle() override;

private:
    friend class SplitterHandle;
    aform *ownerForm() const;
    int along(const QPoint &point) const;
    void applyPosition(int position);
    // The drag, driven by the bar: pointer positions in the container's coordinates.
    bool beginDrag(int pointer, int grabOffset);
    void dragTo(int pointer);
    void endDrag(int pointer);
    void showBand(int position);

    struct PoolItem {
        QPointer<QWidget> control;
        bool wasHidden = false;
    };
    SplitterRange m_range;
    std::vector<PoolItem> m_itemsToHide;
    QString m_profileDir;
    QString m_captionAtInit;
    QRubberBand *m_band = nullptr;
    SplitterLimits m_limits;
    bool m_dragging = false;
    bool m_destroyed = false;
    int m_grabOffset = 0;
    int m_start = 0;
    int m_bandAt = 0;
};

// A vertical bar between a left and a right pane; it moves sideways.
class split_v : public splitter {
    Q_OBJECT
public:
    explicit split_v(QWidget *parent = nullptr);
};

// A horizontal bar between a top and a bottom pane; it moves up and down.
class split_h : public splitter {
    Q_OBJECT
public:
    explicit split_h(QWidget *parent = nullptr);
};

} // namespace remit
