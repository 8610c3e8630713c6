#pragma once

#include "core/app/prompter.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace remit {

class NoticeWindow;

// The Prompter of the running program: the platform's message boxes, the wait window, the notice
// that stays while work goes on, and progress windows with Cancel, all over the main window.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget *mainWindow = nullptr);
    ~QtPrompter() override;

    MsgResult message(const MessageSpec &request) override;
    void waitNotice(const QString &text) override;
    void showNotice(const QString &text) override;
    void clearNotice() override;
    std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) override;
    // The work runs on a thread of its own while the program's event loop turns under a busy
    // window (ui/dialogs/busy_window.h) that shuts out every other command.
    void waitFor(const QString &what, const std::function<void()> &work) override;
    using Prompter::message;

    // The box `message` shows, built but not run; tests and callers that need the widget use it.
    static QMessageBox *buildBox(const MessageSpec &request, QWidget *parent);
    static MsgResult resultOf(int standardButton);

    QWidget *mainWindow() const { return m_mainWindow; }
    NoticeWindow *notice() const;

private:
    // The window the boxes stand over: the active window, else the main window.
    QWidget *anchor() const;

    QPointer<QWidget> m_mainWindow;
    mutable QPointer<NoticeWindow> m_notice;
};

} // namespace remit
