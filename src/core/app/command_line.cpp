/*
 * Turns a command's words into checked arguments and its results into single-line JSON. A command
 * reads its options and flags first, then the positional words, then calls done(), which refuses
 * whatever nobody claimed. Results collect in a JsonLine, whose adders all end in raw(), and
 * CommandOutput writes the finished line. Boxes raised while the command works go to
 * CommandPrompter, which prints them as lines of the same output, and a run that cannot go on is
 * ended by throwing CommandFailure with its exit status.
 */
#include "core/app/command_line.h"

#include "core/app/csfw.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/schema.h"
#include "platform/xbase/value.h"

#include <cmath>

namespace remit {

namespace {

// Only trailing blanks go, the padding of fixed-width character fields; leading ones are kept, so
// "  ab  " gives "  ab" and an all-blank text gives an empty one.
QString rightTrimmed(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// cancelled() is always false, so an operation that polls it never sees a request to stop during a
// command run.
class SilentProgress final : public Progress {
public:
    void setText(const QString &) override {}
    void setValue(qint64) override {}
    void setMaximum(qint64) override {}
    bool cancelled() const override { return false; }
};

} // namespace

QByteArray jsonString(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += QByteArrayLiteral("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                out += QString(c).toUtf8();
        }
    }
    out += '"';
    return out;
}

// The sign is dropped only when nothing but zeros is left: with four decimals -0.00001 gives
// "0.0000", while -0.01 keeps its sign as "-0.0100".
QString fixedDecimals(double value, int decimals)
{
    const double rounded = roundHalfAway(value, decimals);
    QString text = QString::number(rounded, 'f', decimals);
    // No "-0.0000" for an amount that rounds to nothing.
    if (text.startsWith(u'-') && QString(text).remove(u'-').remove(u'0').remove(u'.').isEmpty())
        text.remove(0, 1);
    return text;
}

// Only the key is escaped here, so `json` must already be valid JSON. Parts are appended without
// looking for an earlier one of the same key: a key added twice is printed twice.
JsonLine &JsonLine::raw(const QString &key, const QByteArray &json)
{
    m_parts << jsonString(key) + ": " + json;
    return *this;
}

JsonLine &JsonLine::text(const QString &key, const QString &value)
{
    return raw(key, jsonString(rightTrimmed(value)));
}

JsonLine &JsonLine::number(const QString &key, qint64 value)
{
    return raw(key, QByteArray::number(value));
}

JsonLine &JsonLine::number(const QString &key, double value)
{
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value))
        return null(key);
    // Below 9e15, which is under 2^53, a whole double is exact and fits qint64. Printed that way
    // 2e15 keeps all its digits, where the 15-digit format below would give 2e+15.
    if (value == std::floor(value) && std::fabs(value) < 9e15)
        return raw(key, QByteArray::number(qint64(value)));
    return raw(key, QByteArray::number(value, 'g', 15));
}

JsonLine &JsonLine::money(const QString &key, double value)
{
    return raw(key, jsonString(fixedDecimals(value, 4)));
}

JsonLine &JsonLine::percent(const QString &key, double value)
{
    return raw(key, jsonString(fixedDecimals(value, 6)));
}

JsonLine &JsonLine::boolean(const QString &key, bool value)
{
    return raw(key, value ? "true" : "false");
}

JsonLine &JsonLine::date(const QString &key, const QDate &value)
{
    if (!value.isValid())
        return null(key);
    return raw(key, jsonString(value.toString(QStringLiteral("yyyy-MM-dd"))));
}

JsonLine &JsonLine::dateTime(const QString &key, const QDateTime &value)
{
    if (!value.isValid())
        return null(key);
    return raw(key, jsonString(value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
}

JsonLine &JsonLine::null(const QString &key)
{
    return raw(key, "null");
}

JsonLine &JsonLine::numbers(const QString &key, const QList<qint64> &values)
{
    QByteArray list = "[";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            list += ", ";
        list += QByteArray::number(values[i]);
    }
    return raw(key, list + "]");
}

// The null test comes first, so a null of whatever type prints as null. A number with decimals
// takes the money form, four places whatever its own count: 1.5 with one decimal gives "1.5000".
// Binary data goes out as base64 text.
JsonLine &JsonLine::value(const QString &key, const Value &v)
{
    if (v.isNull())
        return null(key);
    switch (v.type()) {
    case Value::Type::Char:
    case Value::Type::Memo: return text(key, v.text());
    case Value::Type::Currency: return money(key, v.number());
    case Value::Type::Number: return v.decimals() > 0 ? money(key, v.number()) : number(key, v.number());
    case Value::Type::Date: return date(key, v.date());
    case Value::Type::DateTime: return dateTime(key, v.dateTime());
    case Value::Type::Logical: return boolean(key, v.logical());
    case Value::Type::Binary: return raw(key, jsonString(QString::fromLatin1(v.bytes().toBase64())));
    }
    return null(key);
}

// Unlike value(), the choice between money text and plain number rests on the column's declared
// decimals, not on those the value carries, so a column prints in one form on every row. Types
// without a case here fall back to value().
JsonLine &JsonLine::field(const QString &key, const Value &v, const Field &f)
{
    if (v.isNull())
        return null(key);
    switch (f.type) {
    case 'Y': return money(key, v.number());
    case 'N':
    case 'F':
    case 'B': return f.decimals > 0 ? money(key, v.number()) : number(key, v.number());
    case 'I': return number(key, v.number());
    default: return value(key, v);
    }
}

QByteArray JsonLine::toJson() const
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        if (i)
            out += ", ";
        out += m_parts[i];
    }
    return out + "}";
}

// The flush after each line lets a reader on a pipe see it at once, and keeps the order right
// against text sent to the error stream.
void CommandOutput::write(const JsonLine &line)
{
    const QByteArray json = line.toJson() + '\n';
    std::fwrite(json.constData(), 1, size_t(json.size()), m_stream);
    std::fflush(m_stream);
}

// The text is held as UTF-8 in the base class and text() decodes it as UTF-8 again, so Cyrillic
// messages survive the trip through what().
CommandFailure::CommandFailure(CommandExit exit, const QString &text)
    : std::runtime_error(text.toStdString()), m_exit(exit)
{}

// Each set of buttons is reduced to one result for yes and one for no. With YesNoCancel a no is
// No, not Cancel; with AbortRetryIgnore it is Abort, and Ignore is not returned. A box with Ok
// alone is no question, so it needs no answer from the command line.
MsgResult CommandPrompter::message(const MessageSpec &request)
{
    MsgResult yes = MsgResult::Ok, no = MsgResult::Ok;
    switch (request.buttons) {
    case MsgButtons::Ok:
        m_out.write(
            JsonLine().text(QStringLiteral("message"), request.text).text(QStringLiteral("caption"), request.caption));
        return MsgResult::Ok;
    case MsgButtons::OkCancel: yes = MsgResult::Ok, no = MsgResult::Cancel; break;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: yes = MsgResult::Yes, no = MsgResult::No; break;
    case MsgButtons::RetryCancel: yes = MsgResult::Retry, no = MsgResult::Cancel; break;
    case MsgButtons::AbortRetryIgnore: yes = MsgResult::Retry, no = MsgResult::Abort; break;
    }
    // Thrown before the question line is written, so the question reaches the caller only as the
    // text of the failure.
    if (m_answer == Answer::None)
        throw CommandFailure(CommandExit::Unanswered, request.text);
    const bool answeredYes = m_answer == Answer::Yes;
    m_out.write(JsonLine()
                    .text(QStringLiteral("question"), request.text)
                    .text(QStringLiteral("answer"), answeredYes ? QStringLiteral("yes") : QStringLiteral("no")));
    return answeredYes ? yes : no;
}

// Written in the same shape as a message box, with an empty caption, so a script needs to know one
// form only.
void CommandPrompter::waitNotice(const QString &text)
{
    m_out.write(JsonLine().text(QStringLiteral("message"), text).text(QStringLiteral("caption"), QString()));
}

std::unique_ptr<Progress> CommandPrompter::progress(const QString &, qint64, bool)
{
    return std::make_unique<SilentProgress>();
}

// The marks run parallel to the words and are created on first use, all unread. `i` must be a
// valid index into m_words.
void CommandArgs::markRead(qsizetype i)
{
    if (m_read.size() != m_words.size())
        m_read = QList<bool>(m_words.size(), false);
    m_read[i] = true;
}

// Leaves the word unread: unless option(), options() or flag() takes it too, done() refuses it.
bool CommandArgs::has(const QString &name) const
{
    return m_words.contains(QStringLiteral("--") + name);
}

// Reads through options(), so every repetition counts as read and the last wins: "--to 5 --to 7"
// gives "7".
QString CommandArgs::option(const QString &name, const QString &fallback)
{
    const QStringList all = options(name);
    return all.isEmpty() ? fallback : all.last();
}

// The word after the name is its value whatever it looks like, even one starting with "--".
// Stepping over it keeps a value from being matched as a name.
QStringList CommandArgs::options(const QString &name)
{
    const QString word = QStringLiteral("--") + name;
    QStringList values;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_words[i] != word)
            continue;
        if (i + 1 >= m_words.size())
            throw CommandFailure(CommandExit::CannotRun, word + QStringLiteral(" needs a value"));
        markRead(i);
        markRead(i + 1);
        values << m_words[++i];
    }
    return values;
}

bool CommandArgs::flag(const QString &name)
{
    const QString word = QStringLiteral("--") + name;
    bool found = false;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_words[i] == word) {
            markRead(i);
            found = true;
        }
    }
    return found;
}

// Words starting with "--" are passed over but stay unread, so that done() reports them. Called
// before option("from"), this would take the 5 of "--from 5 list" as a positional word. A second
// call returns nothing, as the first marked its words.
QStringList CommandArgs::positional()
{
    // A command that has read no option yet has no marks, and the loop below indexes them.
    if (m_read.size() != m_words.size())
        m_read = QList<bool>(m_words.size(), false);
    QStringList words;
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_read[i] || m_words[i].startsWith(QStringLiteral("--")))
            continue;
        markRead(i);
        words << m_words[i];
    }
    return words;
}

// The size test covers a command that read nothing: with no marks at all, its first word is
// refused.
void CommandArgs::done() const
{
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (i >= m_read.size() || !m_read[i])
            throw CommandFailure(CommandExit::CannotRun, QStringLiteral("unexpected argument: ") + m_words[i]);
    }
}

// The whole text must be a decimal integer within 64 bits: "12a", an empty text and an overflow
// are all refused, while "-5" passes.
qint64 CommandArgs::key(const QString &text, const QString &what)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        throw CommandFailure(CommandExit::CannotRun, what + QStringLiteral(" must be a number: ") + text);
    return n;
}

// The date must also exist in the calendar: 2024-02-30 is refused.
QDate CommandArgs::isoDate(const QString &text, const QString &what)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CommandFailure(CommandExit::CannotRun, what + QStringLiteral(" must be a date YYYY-MM-DD: ") + text);
    return d;
}

void CommandContext::requireUser()
{
    if (!hasUser)
        throw CommandFailure(CommandExit::CannotRun, QStringLiteral("this command writes: name a user with --user"));
    if (beforeWriting) {
        // Moved out and cleared before the call, so a nested requireUser() does not start it again
        // and the running function is not destroyed under itself. If it throws, later calls in
        // this context do not retry it.
        const std::function<void()> first = std::move(beforeWriting);
        beforeWriting = nullptr;
        first();
    }
}

// The context is built on the addresses of this command's objects and must not outlive them.
EvalContext CommandContext::evalContext() const
{
    EvalContext context(&session, &vars, &functions);
    context.app = oapp.asObject();
    context.clock = &clock;
    return context;
}

// Names are not checked for duplicates; find() returns the first match, so a later command of the
// same name is not reached through it.
void CommandRegistry::add(const QString &name, const QString &usage, CommandFunction run)
{
    m_commands.append({name, usage, std::move(run)});
}

// The match is case-sensitive, and null means an unknown name. The pointer leads into the list, so
// a later add() may invalidate it.
const CommandRegistry::Command *CommandRegistry::find(const QString &name) const
{
    for (const Command &c : m_commands) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

} // namespace remit
