#pragma once

#include "core/app/prompter.h"

#include <QList>
#include <QStringList>

namespace remit::test {

// A Prompter for tests: records every message, notice and progress it is shown, and answers
// messages from a queue (when the queue is empty: the box's default button).
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString kind; // "message", "wait", "notice", "clear", "progress"
        QString text;
        QString caption;
        int type = 0;
    };

    void answer(MsgResult result) { m_answers << result; }
    // Progress windows report Cancel once their value reaches this (never when negative).
    void cancelProgressAt(qint64 value) { m_cancelAt = value; }

    MsgResult message(const MessageSpec &request) override;
    void waitNotice(const QString &text) override;
    void showNotice(const QString &text) override;
    void clearNotice() override;
    std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) override;
    using Prompter::message;

    const QList<Shown> &shown() const { return m_shown; }
    // The texts of the message boxes shown, in order.
    QStringList messages() const;
    QString currentNotice() const { return m_notice; }
    void clear() { m_shown.clear(); }

private:
    QList<MsgResult> m_answers;
    QList<Shown> m_shown;
    QString m_notice;
    qint64 m_cancelAt = -1;
};

} // namespace remit::test
