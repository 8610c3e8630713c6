#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace remit::stub {

// What the stand-in does with one connection. Modifiers (late, split, answer-as) wrap the action
// that answers.
struct StubAction {
    enum class Kind { Confirm, Refuse, Silent, Close, Garbage, Raw, Flood };
    Kind kind = Kind::Confirm;
    QString code = QStringLiteral("0"); // the return code of confirm and refuse
    QString text;                       // the error text, or the garbage
    QByteArray bytes;                   // raw bytes
    int floodBytes = 0;
    int lateMs = 0;     // wait before answering
    int pieces = 1;     // the answer sent in this many pieces ...
    int pieceGapMs = 0; // ... this far apart
    QString answerAs;   // the message code the answer pretends to answer

    QString keyword() const;
};

// One action per line, used in turn, one per connection; the last line serves every later one.
// Blank lines and lines starting with "#" are skipped. Returns nothing and sets `error` (with the
// line number) for a line it cannot read.
std::optional<QList<StubAction>> parseScript(const QString &text, QString *error);

// The script format, as --help shows it.
QString scriptHelp();

} // namespace remit::stub
