#pragma once

#include "core/app/prompter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace remit {

class CSFW;
class Clock;
class DataSession;
class EvalContext;
struct Field;
class FunctionRegistry;
class Value;
class Vars;

// One line of a command's output: a JSON object whose keys keep the order they were added in, so
// that scripts reading it see the fields as the command names them. Money is a text with four
// decimals, percents six; texts are right-trimmed, dates YYYY-MM-DD, date-times
// YYYY-MM-DDTHH:MM:SS; an empty date or a null is null.
class JsonLine {
public:
    JsonLine &text(const QString &key, const QString &value);
    JsonLine &number(const QString &key, qint64 value);
    JsonLine &number(const QString &key, double value);
    JsonLine &money(const QString &key, double value);
    JsonLine &percent(const QString &key, double value);
    JsonLine &boolean(const QString &key, bool value);
    JsonLine &date(const QString &key, const QDate &value);
    JsonLine &dateTime(const QString &key, const QDateTime &value);
    JsonLine &null(const QString &key);
    JsonLine &numbers(const QString &key, const QList<qint64> &values);
    // A value as its type prints: text, money for currency and numbers with decimals, a number
    // otherwise, a date, a date-time, a logical, null for a null.
    JsonLine &value(const QString &key, const Value &value);
    // A field's value by the field's own type and decimals.
    JsonLine &field(const QString &key, const Value &value, const Field &field);

    QByteArray toJson() const;
    bool isEmpty() const { return m_parts.isEmpty(); }

private:
    JsonLine &raw(const QString &key, const QByteArray &json);
    QList<QByteArray> m_parts;
};

// The text of a JSON string literal, quotes included.
QByteArray jsonString(const QString &text);
// An amount with a fixed number of decimals, rounded half away from zero: "12.3400".
QString fixedDecimals(double value, int decimals);

// Where a command's lines go, in the order they are made.
class CommandOutput {
public:
    explicit CommandOutput(FILE *stream = stdout) : m_stream(stream) {}
    virtual ~CommandOutput() = default;
    virtual void write(const JsonLine &line);

private:
    FILE *m_stream;
};

// How a command ended, as the process's exit status.
enum class CommandExit { Done = 0, CannotRun = 1, Unanswered = 3, Refused = 4 };

// Thrown by a command that cannot run (bad arguments, an unknown key: nothing written) or that
// stopped after the program's own refusal; the text goes to the error stream.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(CommandExit exit, const QString &text);
    CommandExit exit() const { return m_exit; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    CommandExit m_exit;
};

// The answers of a command run: the messages it shows become output lines, and its questions take
// the answer given on the command line; a question without one stops the command.
class CommandPrompter final : public Prompter {
public:
    enum class Answer { None, Yes, No };
    CommandPrompter(CommandOutput &out, Answer answer) : m_out(out), m_answer(answer) {}

    MsgResult message(const MessageSpec &request) override;
    void waitNotice(const QString &text) override;
    void showNotice(const QString &) override {}
    void clearNotice() override {}
    std::unique_ptr<Progress> progress(const QString &caption, qint64 maximum, bool cancellable) override;

private:
    CommandOutput &m_out;
    Answer m_answer;
};

// The arguments of one command: positional words and --name [value] options, taken as the
// command reads them. Whatever is left unread when the command has read its own is an error.
class CommandArgs {
public:
    explicit CommandArgs(QStringList words) : m_words(std::move(words)) {}

    // The value of --name (its last occurrence), or `fallback` when absent; a missing value is an
    // error.
    QString option(const QString &name, const QString &fallback = {});
    bool has(const QString &name) const;
    // Every value of a repeatable --name, in order.
    QStringList options(const QString &name);
    // A flag without a value.
    bool flag(const QString &name);
    // The words that are not options, in order; call after every option has been read.
    QStringList positional();
    // Throws when a word was not read.
    void done() const;

    // Numbers given as arguments; anything else cannot run.
    static qint64 key(const QString &text, const QString &what);
    static QDate isoDate(const QString &text, const QString &what);

private:
    QStringList m_words;
    QList<bool> m_read;
    void markRead(qsizetype i);
};

// What a command reaches: the installation's settings and user in the application object, a data
// session over the shared tables, the program's variables and procedures, the boxes, the clock.
struct CommandContext {
    QString programDir;
    CSFW &oapp;
    DataSession &session;
    Vars &vars;
    FunctionRegistry &functions;
    Prompter &prompter;
    const Clock &clock;
    CommandOutput &out;
    CommandArgs &args;
    bool hasUser = false; // --user named a live user, whose codes stand in oapp
    // Run once before the first write of a command: what an operation cut short left unfinished
    // is finished first (the tool puts the recovery here).
    std::function<void()> beforeWriting;

    // Stops a command that writes when no user was named; then, once, beforeWriting.
    void requireUser();
    // The context stored expressions and procedures evaluate in: the session, the variables, the
    // procedures, `oapp`, the clock.
    EvalContext evalContext() const;
};

using CommandFunction = std::function<void(CommandContext &)>;

// The commands of every part of the program, each registered by its part like its windows.
class CommandRegistry {
public:
    struct Command {
        QString name;
        QString usage;
        CommandFunction run;
    };

    void add(const QString &name, const QString &usage, CommandFunction run);
    const Command *find(const QString &name) const;
    const QList<Command> &commands() const { return m_commands; }

private:
    QList<Command> m_commands;
};

} // namespace remit
