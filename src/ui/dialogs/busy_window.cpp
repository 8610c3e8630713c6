/*
 * Shows a modal text with a running count of seconds until its owner calls finish(). A timer
 * rewrites the label, and one flag, raised only by finish(), decides whether reject and close
 * requests take effect.
 */
#include "ui/dialogs/busy_window.h"

#include "ui/dialogs/notice_placement.h"

#include <QCloseEvent>
#include <QLabel>

namespace remit {

BusyWindow::BusyWindow(const QString &what, QWidget *over)
    : QDialog(over, Qt::Dialog | Qt::FramelessWindowHint), m_label(new QLabel), m_what(what), m_over(over)
{
    setModal(true);
    m_label->setObjectName(QStringLiteral("busyText"));
    buildNoticeFace(this, m_label);
    m_clock.start();
    // Sets the first text at once; the timer's first timeout comes only a second later.
    tick();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &BusyWindow::tick);
    m_timer.start();
}

QString BusyWindow::text() const
{
    return m_label->text();
}

void BusyWindow::tick()
{
    // Integer division drops the started second: 2999 ms reads as 2.
    m_label->setText(m_what + QStringLiteral("\nПрошло %1 сек.").arg(m_clock.elapsed() / 1000));
}

void BusyWindow::finish()
{
    // Raised before done(), so that a close request from here on is let through.
    m_finished = true;
    m_timer.stop();
    done(Accepted);
    hide();
}

void BusyWindow::reject()
{
    if (m_finished)
        QDialog::reject();
}

void BusyWindow::closeEvent(QCloseEvent *event)
{
    if (m_finished)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void BusyWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Without a parent rectangle the notice is centred in the top-level window that holds
    // `m_over`.
    placeOverParent(this, nullptr, m_over ? m_over->window() : nullptr);
}

} // namespace remit
