/*
 * Shows the progress of work that runs on the GUI thread and lets the user ask it to stop. The
 * work pushes text and values in, and these are painted at once because no event loop runs
 * meanwhile. Clicks, Esc and attempts to close only set a flag, which the work picks up by calling
 * cancelled() between its steps.
 */
#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace remit {

namespace {
// A fixed scale keeps 64-bit totals out of the bar, whose range is int.
constexpr int kBarSteps = 1000;
}

ProgressWindow::ProgressWindow(const QString &caption, qint64 maximum, bool cancellable, QWidget *over)
    : QWidget(over, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_label(new QLabel(this)), m_bar(new QProgressBar(this)), m_maximum(maximum)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    m_label->hide();
    m_bar->setRange(0, kBarSteps);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    layout->addWidget(m_bar);
    if (cancellable) {
        m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
        m_cancel->setAutoDefault(false);
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
        layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    }
    adjustSize();
    if (over) {
        // The given widget may be a child, so the centre is taken from its top-level window.
        const QWidget *top = over->window();
        move(top->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // Gets the new window painted before the work starts, while user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::setText(const QString &text)
{
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    repaint();
}

void ProgressWindow::setValue(qint64 value)
{
    m_value = value;
    updateBar();
}

void ProgressWindow::setMaximum(qint64 maximum)
{
    // The last value is kept, so a new total rescales the bar at once.
    m_maximum = maximum;
    updateBar();
}

// Pending events of other kinds, such as timers, can run here too, so call it only where the
// work's data is consistent. Once set, the flag stays set.
bool ProgressWindow::cancelled() const
{
    // The one place where the work lets the user's clicks through.
    QCoreApplication::processEvents();
    return m_cancelled;
}

QString ProgressWindow::text() const
{
    return m_label->text();
}

void ProgressWindow::updateBar()
{
    // A zero or negative total shows an empty bar rather than failing.
    const qint64 total = qMax<qint64>(m_maximum, 0);
    int steps = 0;
    // Multiplying before dividing keeps the fraction: 250 of 2000 gives 250 * 1000 / 2000 = 125. A
    // value above the total stops at 1000, a negative one at 0.
    if (total > 0)
        steps = int(qBound<qint64>(0, m_value, total) * kBarSteps / total);
    m_bar->setValue(steps);
    m_bar->repaint();
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Without a Cancel button Esc does not stop the work and goes to the base class.
    if (event->key() == Qt::Key_Escape && m_cancel) {
        m_cancelled = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The work owns the window; the user stops it with Cancel.
    if (m_cancel)
        m_cancelled = true;
    event->ignore();
}

} // namespace remit
