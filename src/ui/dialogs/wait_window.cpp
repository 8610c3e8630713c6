/*
 * Shows a frameless modal text that closes as accepted on a mouse press or on any key but a bare
 * modifier. Esc is accepted like the rest, since the base key handler is not called.
 */
#include "ui/dialogs/wait_window.h"

#include "ui/dialogs/notice_placement.h"

#include <QKeyEvent>
#include <QLabel>

namespace remit {

WaitWindow::WaitWindow(const QString &text, QWidget *over)
    : QDialog(over, Qt::Dialog | Qt::FramelessWindowHint), m_label(new QLabel(text)), m_over(over)
{
    setModal(true);
    m_label->setObjectName(QStringLiteral("waitText"));
    buildNoticeFace(this, m_label);
}

QString WaitWindow::text() const
{
    return m_label->text();
}

void WaitWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement is repeated at each show, against the top-level window of the given widget, or
    // with none when no widget was given.
    placeInTopRightCorner(this, m_over ? m_over->window() : nullptr);
}

void WaitWindow::keyPressEvent(QKeyEvent *event)
{
    // Any key ends the wait, the modifiers alone excepted (they come first in a combination).
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta: event->ignore(); return;
    default: break;
    }
    event->accept();
    accept();
}

void WaitWindow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    accept();
}

} // namespace remit
