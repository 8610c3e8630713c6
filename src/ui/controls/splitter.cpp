/*
 * Moves a bar between two panes, either by a call to MovePane or by a mouse drag, and can keep its
 * position in an INI file. The handle turns mouse events into beginDrag, dragTo and endDrag;
 * during the drag only a band moves, and the panes are resized on release. Init fills in the range
 * before it restores a position, and Destroy saves the position once, from the window or else from
 * the destructor.
 */
#include "ui/controls/splitter.h"

#include "core/app/csfw.h"
#include "core/app/ini_access.h"
#include "ui/window/anchoring.h"
#include "ui/window/baseform.h"
#include "ui/window/key_preview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSplitterHandle>

#include <cmath>

namespace remit {

// The bar itself: it hands the left button's press, moves and release to its splitter, and
// ignores the other buttons.
class SplitterHandle : public QSplitterHandle {
public:
    SplitterHandle(Qt::Orientation orientation, remit::splitter *owner)
        : QSplitterHandle(orientation, owner), m_owner(owner)
    {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() != Qt::LeftButton || m_active)
            return;
        const QPoint local = event->position().toPoint();
        // The press is passed on twice: in the splitter's coordinates, and as the distance into
        // the bar. m_active stays false when the splitter refuses the drag, so later moves and the
        // release do nothing.
        m_active = m_owner->beginDrag(m_owner->along(mapToParent(local)), m_owner->along(local));
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_active && (event->buttons() & Qt::LeftButton))
            m_owner->dragTo(m_owner->along(mapToParent(event->position().toPoint())));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (!m_active || event->button() != Qt::LeftButton)
            return;
        m_active = false;
        m_owner->endDrag(m_owner->along(mapToParent(event->position().toPoint())));
    }

private:
    remit::splitter *m_owner;
    bool m_active = false;
};

splitter::splitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent), MousePointer(orientation == Qt::Horizontal ? 9 : 7),
      lock_size(orientation == Qt::Horizontal ? 2 : 1)
{
    setChildrenCollapsible(false);
    setOpaqueResize(false);
    declareAnchoring(this, lock_pos, lock_size);
}

splitter::~splitter()
{
    // The override cursor belongs to the whole application and would outlive a splitter destroyed
    // in the middle of a drag.
    if (m_dragging)
        QApplication::restoreOverrideCursor();
    // A window that did not call Destroy still keeps its position, under the caption it had.
    if (!m_destroyed)
        Destroy();
}

QSplitterHandle *splitter::createHandle()
{
    return new SplitterHandle(orientation(), this);
}

aform *splitter::ownerForm() const
{
    return KeyPreviewFilter::formOf(const_cast<splitter *>(this));
}

int splitter::along(const QPoint &point) const
{
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

void splitter::setPanes(QWidget *first, QWidget *second)
{
    if (first)
        insertWidget(0, first);
    if (second)
        insertWidget(first ? 1 : 0, second);
}

QWidget *splitter::firstPane() const
{
    // With fewer than two widgets there is no bar to move, so both panes count as missing and
    // position() is 0.
    return count() >= 2 ? widget(0) : nullptr;
}

QWidget *splitter::secondPane() const
{
    return count() >= 2 ? widget(1) : nullptr;
}

int splitter::position() const
{
    return count() >= 2 ? sizes().value(0) : 0;
}

int splitter::containerSize() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

void splitter::applyPosition(int position)
{
    // In a container of 500 with a bar of 5, position 300 leaves 195 for the second pane; position
    // 498 would leave -3, which becomes 0.
    const int rest = containerSize() - barSize() - position;
    setSizes({position, rest > 0 ? rest : 0});
}

void splitter::MovePane(const Value &to)
{
    if (!to.isNumeric() || to.isNull())
        return;
    const double wanted = to.number();
    // A value outside the range is refused, not clamped as in a drag. The finite test is needed
    // because NaN compares false with both ends and would otherwise pass.
    if (!std::isfinite(wanted) || (m_range.RangeMin && wanted < *m_range.RangeMin)
        || (m_range.RangeMax && wanted > *m_range.RangeMax))
        return;
    if (!firstPane() || !secondPane())
        return;
    const int target = SplitterRange::truncated(wanted);
    // Taken before the panes change; afterwards position() would already give the new place and
    // the difference would be lost.
    DeltaMove = target - position();
    applyPosition(target);
    if (AfterMoveSplitter)
        AfterMoveSplitter();
}

void splitter::ItemToHide(QWidget *item)
{
    if (!item)
        return;
    // A second row for the same control would record it as hidden by the first row when a drag
    // starts, and the control would stay hidden afterwards.
    for (const PoolItem &row : m_itemsToHide) {
        if (row.control == item)
            return;
    }
    m_itemsToHide.push_back({item, item->isHidden()});
}

void splitter::ItemToHide(const QString &name)
{
    if (name.trimmed().isEmpty())
        return;
    QWidget *scope = ownerForm() ? ownerForm()->widget() : QWidget::window();
    // A name that matches nothing gives null, which the other overload ignores.
    ItemToHide(scope ? scope->findChild<QWidget *>(name.trimmed()) : nullptr);
}

QString splitter::profileDir() const
{
    if (!m_profileDir.isEmpty())
        return m_profileDir;
    aform *form = ownerForm();
    return form && form->context().oapp ? form->context().oapp->LocalPath : QString();
}

QString splitter::positionKey() const
{
    aform *form = ownerForm();
    // The caption noted in Init stands in when the form can no longer be found, so the position is
    // still saved under a usable key.
    return split_position::key(form ? form->Caption() : m_captionAtInit, objectName());
}

int splitter::storedPosition() const
{
    const QString dir = profileDir();
    if (dir.isEmpty())
        return 0;
    return split_position::parse(readIniValue(dir, positionKey(), split_position::section()));
}

void splitter::RestorePos()
{
    if (!IsNeedRestorePos)
        return;
    // Going through MovePane means a stored position outside the present range is ignored and the
    // panes stay where they are.
    if (const int stored = storedPosition(); stored > 0)
        MovePane(Value(stored));
}

void splitter::SavePos()
{
    const QString dir = profileDir();
    if (!dir.isEmpty())
        saveIniValue(dir, positionKey(), split_position::section(), split_position::format(position()));
}

void splitter::Init()
{
    if (aform *form = ownerForm())
        m_captionAtInit = form->Caption();
    // The default ends come from the current size, so the splitter needs its real size before
    // Init. For a container of 1000 they are 200 and 800, and a stored 900 is then not restored.
    m_range.applyDefaults(containerSize());
    if (IsNeedRestorePos)
        RestorePos();
}

void splitter::Destroy()
{
    if (m_destroyed)
        return;
    // Set first so that the destructor, which also calls Destroy, does not save a second time.
    m_destroyed = true;
    m_itemsToHide.clear();
    if (IsNeedRestorePos)
        SavePos();
}

bool splitter::beginDrag(int pointer, int grabOffset)
{
    if (pointer <= 0 || !firstPane() || !secondPane())
        return false;
    // The limits are worked out once per drag and kept, so the band and the final position are
    // clamped alike. Nothing has been changed yet if they turn out invalid.
    const SplitterLimits limits = m_range.dragLimits(barSize(), containerSize());
    if (!limits.valid())
        return false;
    m_limits = limits;
    m_grabOffset = grabOffset;
    m_start = position();
    m_dragging = true;
    QApplication::setOverrideCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
    for (PoolItem &row : m_itemsToHide) {
        if (row.control) {
            // The state is noted afresh at each drag, because a control may have been shown or
            // hidden since it joined the pool. The pointer is null once a control has been
            // deleted, and that row is skipped.
            row.wasHidden = row.control->isHidden();
            row.control->hide();
        }
    }
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Line, this);
    showBand(m_start);
    return true;
}

void splitter::showBand(int position)
{
    m_bandAt = position;
    if (orientation() == Qt::Horizontal)
        m_band->setGeometry(position, 0, barSize(), height());
    else
        m_band->setGeometry(0, position, width(), barSize());
    m_band->show();
    m_band->raise();
}

void splitter::dragTo(int pointer)
{
    if (!m_dragging)
        return;
    // Taking off the grab offset keeps the bar from jumping to the pointer: pressed 3 pixels into
    // a bar at 200, a pointer at 253 puts the band at 250, if the limits allow it.
    const int at = m_limits.clamp(pointer - m_grabOffset);
    if (at != m_bandAt)
        showBand(at);
}

void splitter::endDrag(int pointer)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_band->hide();
    for (PoolItem &row : m_itemsToHide) {
        if (row.control)
            row.control->setHidden(row.wasHidden);
    }
    // With a start of 200 and a clamped end of 250 the change is 50. A release at the starting
    // place gives 0: the panes are left alone, but AfterMoveSplitter is still called.
    const int change = m_limits.clamp(pointer - m_grabOffset) - m_start;
    if (change != 0)
        applyPosition(m_start + change);
    DeltaMove = change;
    if (AfterMoveSplitter)
        AfterMoveSplitter();
    QApplication::restoreOverrideCursor();
    if (lCallResize) {
        // A window that is not a baseform gives null here and gets no Resize call.
        if (auto *list = dynamic_cast<baseform *>(ownerForm()))
            list->Resize();
    }
}

split_v::split_v(QWidget *parent) : splitter(Qt::Horizontal, parent) {}

split_h::split_h(QWidget *parent) : splitter(Qt::Vertical, parent) {}

} // namespace remit
