/*
 * Answers prompts without a window and logs them in m_shown in call order. message() logs the
 * request, then takes the oldest queued answer or, with none left, works out the default button;
 * progress objects write their texts into the same log.
 */
#include "support/scripted_prompter.h"

namespace remit::test {

namespace {

MsgResult defaultAnswer(const MessageSpec &request)
{
    // Rows follow the numeric values of MsgButtons, since the enum is cast to the index;
    // reordering either one changes the answers.
    static const QList<QList<MsgResult>> buttons = {
        {MsgResult::Ok},
        {MsgResult::Ok, MsgResult::Cancel},
        {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore},
        {MsgResult::Yes, MsgResult::No, MsgResult::Cancel},
        {MsgResult::Yes, MsgResult::No},
        {MsgResult::Retry, MsgResult::Cancel},
    };
    const auto &row = buttons[static_cast<int>(request.buttons)];
    // Clamped to the row: default 1 on Yes/No gives No, while default 1 on an Ok box still gives
    // Ok.
    return row[qBound(0, request.defaultButton, int(row.size()) - 1)];
}

class ScriptedProgress : public Progress {
public:
    // `log` points into the prompter, so a progress object must not outlive it.
    ScriptedProgress(QList<ScriptedPrompter::Shown> *log, qint64 cancelAt) : m_log(log), m_cancelAt(cancelAt) {}
    void setText(const QString &text) override { m_log->append({QStringLiteral("progress"), text, {}, 0}); }
    void setValue(qint64 value) override { m_value = value; }
    void setMaximum(qint64) override {}
    // A limit of 0 cancels at once because m_value starts at 0. The limit is copied at creation,
    // so cancelProgressAt() has no effect on a progress already open.
    bool cancelled() const override { return m_cancelAt >= 0 && m_value >= m_cancelAt; }

private:
    QList<ScriptedPrompter::Shown> *m_log;
    qint64 m_cancelAt;
    qint64 m_value = 0;
};

} // namespace

MsgResult ScriptedPrompter::message(const MessageSpec &request)
{
    m_shown.append({QStringLiteral("message"), request.text, request.caption, request.type()});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return defaultAnswer(request);
}

void ScriptedPrompter::waitNotice(const QString &text)
{
    m_shown.append({QStringLiteral("wait"), text, {}, 0});
}

void ScriptedPrompter::showNotice(const QString &text)
{
    m_notice = text;
    m_shown.append({QStringLiteral("notice"), text, {}, 0});
}

void ScriptedPrompter::clearNotice()
{
    m_notice.clear();
    m_shown.append({QStringLiteral("clear"), {}, {}, 0});
}

std::unique_ptr<Progress> ScriptedPrompter::progress(const QString &caption, qint64, bool)
{
    m_shown.append({QStringLiteral("progress"), caption, caption, 0});
    return std::make_unique<ScriptedProgress>(&m_shown, m_cancelAt);
}

QStringList ScriptedPrompter::messages() const
{
    QStringList result;
    for (const Shown &s : m_shown) {
        if (s.kind == u"message")
            result << s.text;
    }
    return result;
}

} // namespace remit::test
