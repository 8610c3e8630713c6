#pragma once

#include <QObject>

class QWidget;

namespace remit {

class aform;

// Windows see keys before their controls: one filter on the application hands every key press to
// the window that holds the receiving widget, while that window's key preview is on, and drops the
// key when the window consumed it. A key that travels up from a control to its parents reaches the
// window once.
class KeyPreviewFilter : public QObject {
public:
    // Installs the filter once; every window calls it.
    static void ensureInstalled();
    // The window of the system that holds `widget`, looking no further than its top-level window.
    static aform *formOf(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    const QEvent *m_lastEvent = nullptr;
    QObject *m_lastReceiver = nullptr;
};

// Switches its window's key preview off while `control` has the focus, for controls that take typed
// text, and puts the window's setting back when the focus leaves.
void pauseKeyPreviewWhileFocused(QWidget *control);

} // namespace remit
