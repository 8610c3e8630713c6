#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace remit {

// What headless code asks of the user goes through a Prompter: the windows implement it with Qt,
// tests with a scripted fake that records what was shown and answers as told.

enum class MsgIcon { None, Stop, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// The numbers the platform's message box returns.
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageSpec {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0 = first, 1 = second, 2 = third

    // Decodes the platform's combined box type: buttons 0..5, icon 16/32/48/64, default 0/256/512.
    static MessageSpec fromType(const QString &text, int type, const QString &caption);
    int type() const;
};

// A progress report with an optional Cancel button. Closing it (destroying it) removes it.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setText(const QString &text) = 0;
    virtual void setValue(qint64 value) = 0;
    virtual void setMaximum(qint64 maximum) = 0;
    // True once the user asked to stop.
    virtual bool cancelled() const = 0;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    virtual MsgResult message(const MessageSpec &request) = 0;
    // A notice that waits until the user presses a key or clicks.
    virtual void waitNotice(const QString &text) = 0;
    // A notice that stays while work goes on, until replaced or cleared.
    virtual void showNotice(const QString &text) = 0;
    virtual void clearNotice() = 0;
    virtual std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) = 0;
    // Runs `work`, which waits on a peer outside the program, to its end and hands on what it
    // throws. The windows keep painting meanwhile, a notice says what is awaited (`what`), and no
    // other command can start. `work` touches no window and no prompter: it may run on a thread of
    // its own. Without windows it simply runs.
    virtual void waitFor(const QString &what, const std::function<void()> &work);

    MsgResult message(const QString &text, int type, const QString &caption)
    {
        return message(MessageSpec::fromType(text, type, caption));
    }
    // The Yes/No question with the question icon; true on Yes.
    bool askYesNo(const QString &text, const QString &caption, bool defaultNo = false);
};

} // namespace remit
