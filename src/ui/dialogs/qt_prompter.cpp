/*
 * Carries out the core's requests for user interaction with Qt windows. Messages run a modal box
 * and translate the pressed button into the program's own result, while the standing notice is one
 * window made on first use, then hidden and reused. Progress windows are handed out inside a
 * handle whose destruction closes them. Work given to waitFor runs on a worker thread while a
 * local event loop keeps the windows alive, and a failure in it is raised again for the caller.
 */
#include "ui/dialogs/qt_prompter.h"

#include "ui/dialogs/busy_window.h"
#include "ui/dialogs/notice_window.h"
#include "ui/dialogs/progress_window.h"
#include "ui/dialogs/wait_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <exception>

namespace remit {

namespace {

// The order counts, because a request names its default button by its position in this list.
QList<QMessageBox::StandardButton> buttonsOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok: return {QMessageBox::Ok};
    case MsgButtons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MsgButtons::AbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case MsgButtons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MsgButtons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case MsgButtons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    }
    return {QMessageBox::Ok};
}

QMessageBox::Icon iconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Stop: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Owns its window, and closes it when the work lets go of it.
class ProgressHandle : public Progress {
public:
    explicit ProgressHandle(ProgressWindow *window) : m_window(window) {}
    // Deleting a null pointer does nothing, which covers a window already destroyed together with
    // its parent.
    ~ProgressHandle() override { delete m_window.data(); }
    void setText(const QString &text) override
    {
        if (m_window)
            m_window->setText(text);
    }
    void setValue(qint64 value) override
    {
        if (m_window)
            m_window->setValue(value);
    }
    void setMaximum(qint64 maximum) override
    {
        if (m_window)
            m_window->setMaximum(maximum);
    }
    // A window that is gone reads as not cancelled, so the work runs on to its end.
    bool cancelled() const override { return m_window && m_window->cancelled(); }

private:
    // Guarded because the window is a child of the one it stands over and can be deleted with it;
    // the setters then do nothing.
    QPointer<ProgressWindow> m_window;
};

} // namespace

QtPrompter::QtPrompter(QWidget *mainWindow) : m_mainWindow(mainWindow) {}

QtPrompter::~QtPrompter()
{
    delete m_notice.data();
}

QWidget *QtPrompter::anchor() const
{
    // Can return null when no window is active and the main window is gone; a box then simply has
    // no parent.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_mainWindow;
}

// The caller deletes the box. CR LF pairs are replaced before single CRs, otherwise such a pair
// would give two line breaks.
QMessageBox *QtPrompter::buildBox(const MessageSpec &request, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(request.caption);
    // The program breaks the lines of its messages with CR alone, which Qt does not show as a break.
    box->setText(QString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'));
    box->setIcon(iconOf(request.icon));
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(request.buttons);
    for (QMessageBox::StandardButton b : buttons)
        box->addButton(b);
    // An index out of range moves to the nearest button: for YesNo, 5 picks No and -1 picks Yes.
    box->setDefaultButton(buttons[qBound(0, request.defaultButton, int(buttons.size()) - 1)]);
    // Esc presses Cancel, the one button of a single-button box, or No: what the box finds itself.
    return box;
}

MsgResult QtPrompter::resultOf(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: break;
    }
    return MsgResult::Cancel;
}

MsgResult QtPrompter::message(const MessageSpec &request)
{
    // Stands over the active window first, so a question asked from a dialog appears above that
    // dialog and not just above the main window.
    QMessageBox *box = buildBox(request, anchor());
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    // clickedButton is null when the box ended without a button; that counts as Cancel, as an
    // unknown button does in resultOf.
    const MsgResult result = clicked ? resultOf(box->standardButton(clicked)) : MsgResult::Cancel;
    delete box;
    return result;
}

void QtPrompter::waitNotice(const QString &text)
{
    WaitWindow window(text, m_mainWindow ? m_mainWindow.data() : anchor());
    window.exec();
}

NoticeWindow *QtPrompter::notice() const
{
    return m_notice;
}

void QtPrompter::showNotice(const QString &text)
{
    // The pointer also turns null if the notice is destroyed elsewhere, and the next call then
    // builds a new one.
    if (!m_notice)
        m_notice = new NoticeWindow(m_mainWindow ? m_mainWindow.data() : anchor());
    m_notice->showText(text);
}

void QtPrompter::clearNotice()
{
    if (m_notice)
        m_notice->hide();
}

std::unique_ptr<Progress> QtPrompter::progress(const QString &caption, qint64 maximum, bool cancellable)
{
    return std::make_unique<ProgressHandle>(
        new ProgressWindow(caption, maximum, cancellable, m_mainWindow ? m_mainWindow.data() : anchor()));
}

void QtPrompter::waitFor(const QString &what, const std::function<void()> &work)
{
    // Without an event loop to turn (no application, or called off its thread) the work just runs.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        // An exception from the work leaves directly here, so the caller sees the same behaviour
        // as with the thread.
        work();
        return;
    }
    // Written by the worker and read after wait() has returned, so the two threads never touch it
    // at once and no lock is needed.
    std::exception_ptr failure;
    // Capturing by reference is sound because wait() below keeps this call from returning before
    // the worker ends. The catch stores the exception, since one that escaped the thread function
    // would end the program.
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    BusyWindow window(what, m_mainWindow ? m_mainWindow.data() : anchor());
    QEventLoop loop;
    // Queued: a worker that ends before the loop starts still ends it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window.show();
    // Started only after the finished signal is connected, so that the end of even very short work
    // reaches the loop.
    worker->start();
    loop.exec();
    // The loop also ends when the program quits; the work is still the caller's to finish.
    worker->wait();
    window.finish();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace remit
