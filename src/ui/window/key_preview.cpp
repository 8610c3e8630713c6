/*
 * Puts an event filter on the application so that a key press passes through the holding window's
 * KeyPress before the focused control sees it; a true result swallows the key. The window is found
 * anew for each press by climbing from the receiving widget. A second, per-control filter flips
 * that same window's preview flag on focus changes, so typed text goes straight to the control.
 */
#include "ui/window/key_preview.h"

#include "ui/window/aform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace remit {

namespace {

// An object is not its own ancestor here, so a press delivered twice to one widget does not count
// as handed upwards.
bool isAncestorOf(const QObject *ancestor, const QObject *child)
{
    for (const QObject *o = child ? child->parent() : nullptr; o; o = o->parent()) {
        if (o == ancestor)
            return true;
    }
    return false;
}

class KeyPreviewPause : public QObject {
public:
    explicit KeyPreviewPause(QWidget *control) : QObject(control), m_control(control) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            m_form = KeyPreviewFilter::formOf(m_control);
            // A second FocusIn without a FocusOut must not save the value already switched off as
            // the window's own setting.
            if (m_form && !m_paused) {
                m_saved = m_form->KeyPreview();
                m_form->setKeyPreview(false);
                m_paused = true;
            }
        } else if (event->type() == QEvent::FocusOut && m_paused) {
            // A window being torn down loses the focus too; it is no window of ours any more then.
            if (m_form && KeyPreviewFilter::formOf(m_control) == m_form)
                m_form->setKeyPreview(m_saved);
            m_paused = false;
        }
        return false;
    }

private:
    QWidget *m_control;
    aform *m_form = nullptr;
    bool m_saved = true;
    bool m_paused = false;
};

} // namespace

void KeyPreviewFilter::ensureInstalled()
{
    // The application owns the filter; QPointer turns null when it is deleted, so a later
    // application object gets a new one.
    static QPointer<KeyPreviewFilter> filter;
    if (!filter && qApp) {
        filter = new KeyPreviewFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

aform *KeyPreviewFilter::formOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *form = dynamic_cast<aform *>(w))
            return form;
        // A dialog's parent widget may be another window; stopping here keeps the dialog's keys
        // from reaching that owner.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool KeyPreviewFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        // Presses are recognised by address alone, and a later event may reuse it, so the release
        // forgets the old one.
        m_lastEvent = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // The same press handed on to a parent of the control that ignored it: seen already.
    if (event == m_lastEvent && m_lastReceiver && isAncestorOf(watched, m_lastReceiver)) {
        // Moves the mark up one step, so that the next parent is compared with this one.
        m_lastReceiver = watched;
        return false;
    }
    m_lastEvent = event;
    m_lastReceiver = watched;
    aform *form = formOf(static_cast<QWidget *>(watched));
    if (!form || !form->KeyPreview())
        return false;
    return form->KeyPress(static_cast<QKeyEvent *>(event));
}

void pauseKeyPreviewWhileFocused(QWidget *control)
{
    control->installEventFilter(new KeyPreviewPause(control));
}

} // namespace remit
