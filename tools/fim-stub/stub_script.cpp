#include "tools/fim-stub/stub_script.h"

#include <QStringList>

namespace remit::stub {

QString StubAction::keyword() const
{
    switch (kind) {
    case Kind::Confirm: return QStringLiteral("confirm");
    case Kind::Refuse: return QStringLiteral("refuse");
    case Kind::Silent: return QStringLiteral("silent");
    case Kind::Close: return QStringLiteral("close");
    case Kind::Garbage: return QStringLiteral("garbage");
    case Kind::Raw: return QStringLiteral("raw");
    case Kind::Flood: return QStringLiteral("flood");
    }
    return {};
}

namespace {

// Accepts zero and above. `out` is written even on failure, so callers must go by the result.
bool number(const QString &word, int *out)
{
    bool ok = false;
    *out = word.toInt(&ok);
    return ok && *out >= 0;
}

// Reads one action from the words, modifiers first. The rest of the line after the keyword of
// confirm, refuse and garbage is their text, blanks included.
bool parseWords(QStringList words, const QString &line, StubAction *a, QString *why)
{
    // For "late 200 refuse 7 no funds" this moves through 4, 8, 15 and 17, and the free text is
    // then "no funds".
    int at = 0; // characters of `line` used so far, for the free text
    // Searches from the end of the previous word, so a word that occurs twice in the line is found
    // at its own place. The word keeps its case here, since the search is case-sensitive.
    auto take = [&]() {
        const QString w = words.takeFirst();
        at = int(line.indexOf(w, at)) + int(w.size());
        return w;
    };
    // Cut from the line and not joined from the words, because the split has already dropped runs
    // of blanks inside the text.
    auto rest = [&]() { return line.mid(at).trimmed(); };
    while (!words.isEmpty()) {
        const QString word = take().toLower();
        if (word == u"late") {
            // The emptiness test must come first, as takeFirst needs a non-empty list. The comma
            // expression stores the message and then returns false.
            if (words.isEmpty() || !number(take(), &a->lateMs))
                return *why = QStringLiteral("late needs milliseconds"), false;
        } else if (word == u"split") {
            // Evaluated left to right, so the count is taken before the gap. Zero pieces are
            // refused because sendInPieces would then send nothing.
            if (words.size() < 2 || !number(take(), &a->pieces) || a->pieces < 1 || !number(take(), &a->pieceGapMs))
                return *why = QStringLiteral("split needs a count and milliseconds"), false;
        } else if (word == u"answer-as") {
            if (words.isEmpty())
                return *why = QStringLiteral("answer-as needs a message code"), false;
            a->answerAs = take();
        } else if (word == u"confirm") {
            // The code is not touched and stays at its default "0".
            a->kind = StubAction::Kind::Confirm;
            a->text = rest();
            return true;
        } else if (word == u"refuse") {
            if (words.isEmpty())
                return *why = QStringLiteral("refuse needs a code"), false;
            a->kind = StubAction::Kind::Refuse;
            a->code = take();
            a->text = rest();
            return true;
        } else if (word == u"garbage") {
            a->kind = StubAction::Kind::Garbage;
            a->text = rest().isEmpty() ? QStringLiteral("garbage") : rest();
            return true;
        } else if (word == u"raw") {
            a->kind = StubAction::Kind::Raw;
            // The keyword is already taken, so only the digits are left to join: "raw 00 05 41"
            // gives three bytes.
            a->bytes = QByteArray::fromHex(words.join(QString()).toLatin1());
            return true;
        } else if (word == u"flood") {
            a->kind = StubAction::Kind::Flood;
            if (words.isEmpty() || !number(take(), &a->floodBytes))
                return *why = QStringLiteral("flood needs a byte count"), false;
            return true;
        } else if (word == u"silent") {
            a->kind = StubAction::Kind::Silent;
            return true;
        } else if (word == u"close") {
            a->kind = StubAction::Kind::Close;
            return true;
        } else {
            return *why = QStringLiteral("unknown word \"%1\"").arg(word), false;
        }
    }
    *why = QStringLiteral("no action");
    // Reached when a line holds modifiers alone, such as "late 100".
    return false;
}

} // namespace

std::optional<QList<StubAction>> parseScript(const QString &text, QString *error)
{
    QList<StubAction> actions;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a CRLF file. The words and the free text
        // must both come from this trimmed line, or the offsets in parseWords would not fit.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // A fresh action for each line, so modifiers do not carry over to the next.
        StubAction action;
        QString why;
        if (!parseWords(line.split(u' ', Qt::SkipEmptyParts), line, &action, &why)) {
            *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        }
        actions << action;
    }
    // StubServer::run indexes the list by its last element and so relies on there being one.
    if (actions.isEmpty()) {
        *error = QStringLiteral("the script holds no action");
        return std::nullopt;
    }
    return actions;
}

QString scriptHelp()
{
    // parseWords implements this format; a change to either needs the same change in the other.
    return QStringLiteral(
        "Script: one action per line, used in turn, one per connection; the last line serves every\n"
        "later connection. Blank lines and lines starting with # are skipped. Text is UTF-8 and goes\n"
        "out in code page 1251.\n"
        "  confirm [TEXT]          answer with return code 0 and the error text TEXT\n"
        "  refuse CODE [TEXT]      answer with return code CODE and TEXT\n"
        "  silent                  read the request, answer nothing, wait until the client closes\n"
        "  close                   close the connection at once, reading nothing\n"
        "  garbage [TEXT]          send TEXT (\"garbage\" when none) as it is, without a frame\n"
        "  raw HEX                 send exactly these bytes (hex digits, blanks allowed)\n"
        "  flood N                 send N bytes of \"x\" without a frame\n"
        "Modifiers, before the action:\n"
        "  late MS                 wait MS milliseconds after the request before answering\n"
        "  split N MS              send the answer in N pieces, MS milliseconds apart\n"
        "  answer-as CODE          answer as if the request had been message CODE\n"
        "An answer is one frame: two length bytes (counting themselves, most significant first), then\n"
        "the request's header (its text up to the first |$|, message code first), |$|, the return code,\n"
        "| and the text.\n");
}

} // namespace remit::stub
