/*
 * Shows a modal progress window that long work drives from the GUI thread. The constructor extends
 * the cancellable form with a text line and is already on screen when it returns. New values and
 * maximums are stored and drawn through updateBar, while clicks and keys get through when the work
 * asks cancelled(), so the work must ask regularly if the user is to stop it.
 */
#include "ui/dialogs/progress_window.h"

#include "ui/controls/buttons.h"
#include "ui/dialogs/notice_placement.h"
#include "ui/dialogs/progressmeter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace remit {

ProgressWindow::ProgressWindow(const QString &caption, qint64 maximum, bool cancellable, QWidget *over)
    : progressformcancel(over), m_label(new QLabel), m_maximum(maximum), m_cancellable(cancellable)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    // The cast relies on progressform having installed a QVBoxLayout; index 0 puts the text above
    // the bar.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, m_label);
    m_label->hide();
    Buttoncancel1->setVisible(cancellable);
    adjustSize();
    // The base placed the window before the label and the button's visibility settled its size, so
    // it is placed again.
    if (P_Form && ToCentr)
        placeOverParent(this, P_Form);
    show();
    // Lets the window paint its first frame while clicks and keys stay queued, so no command can
    // start here.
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
    m_maximum = maximum;
    updateBar();
}

bool ProgressWindow::cancelled() const
{
    // The one place where the work lets the user's clicks through.
    QCoreApplication::processEvents();
    return lIsAborted;
}

QPushButton *ProgressWindow::cancelButton() const
{
    return m_cancellable ? Buttoncancel1 : nullptr;
}

QProgressBar *ProgressWindow::bar() const
{
    return Progress->OleProgress;
}

QString ProgressWindow::text() const
{
    return m_label->text();
}

void ProgressWindow::updateBar()
{
    // Work that does not know its total yet shows an empty bar rather than a full one.
    if (m_maximum <= 0) {
        Progress->Reset();
        repaint();
        return;
    }
    RefreshDisplay(double(m_value), double(m_maximum));
}

void ProgressWindow::keyPressEvent(QKeyEvent *event)
{
    // Without this the base would click the hidden Cancel button and raise lIsAborted for work
    // that cannot stop.
    if (event->key() == Qt::Key_Escape && !m_cancellable) {
        event->accept();
        return;
    }
    progressformcancel::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The work owns the window; the user stops it with Cancel.
    if (m_cancellable)
        lIsAborted = true;
    event->ignore();
}

} // namespace remit
