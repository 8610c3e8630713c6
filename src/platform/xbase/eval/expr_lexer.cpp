/*
 * Turns the text of an expression into a flat list of tokens in one pass from left to right, with
 * no backtracking. A loop skips blanks and hands the next character to a dispatcher, which either
 * handles the token itself or passes it to a reader for numbers, quoted text or dates. A shared
 * cursor marks how far the text is used up, and the tokens gathered so far decide what ambiguous
 * characters such as "[" and "$" mean. Text that cannot be split up raises ExprSyntaxError with
 * the offset where reading failed.
 */
#include "platform/xbase/eval/expr_lexer.h"

#include "platform/xbase/eval/expr_syntax_error.h"

#include <charconv>

namespace remit {

// Checks the kind first, so quoted text with the same letters does not match, and neither does a
// word already turned into a keyword token such as And.
bool ExprToken::isIdent(const char *word) const
{
    return kind == Kind::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

namespace {

using Kind = ExprToken::Kind;

bool isIdentStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

// Digits are accepted here but not at the start, which is how "a1" becomes one name while "1a" is
// rejected by readNumber().
bool isIdentPart(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

// Only ASCII digits count, because readNumber() narrows each character to a char for from_chars. A
// digit of another script at the start of a token ends up in the "unexpected character" error.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Keeps a reference to the text, so the string must outlive the lexer. An instance serves one run:
// neither the cursor nor the token list is ever reset.
class Lexer {
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    std::vector<ExprToken> run()
    {
        // About one token in three characters; growing the list step by step cost more than a
        // little room to spare.
        m_tokens.reserve(size_t(m_text.size() / 3 + 4));
        while (true) {
            skipBlanks();
            if (m_at >= m_text.size()) {
                // The list always closes with an End token placed at the text's length, so it is
                // never empty, even for blank input.
                push(Kind::End, m_at);
                return m_tokens;
            }
            readOne();
        }
    }

private:
    // Past the end this gives a null QChar, which is no digit, letter or operator character.
    // Lookahead and the digit loops therefore stop at the end of the text without a bounds check
    // of their own.
    QChar peek(qsizetype ahead = 0) const
    {
        const qsizetype i = m_at + ahead;
        return i < m_text.size() ? m_text[i] : QChar();
    }

    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at];
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                break;
            ++m_at;
        }
    }

    // The returned reference points into m_tokens and holds only until the next push, which may
    // move the list. Pushing does not move the cursor; that is up to the caller.
    ExprToken &push(Kind kind, qsizetype pos, const QString &text = {})
    {
        ExprToken t;
        t.kind = kind;
        t.pos = int(pos);
        t.text = text;
        m_tokens.push_back(t);
        return m_tokens.back();
    }

    // A bracket opens a subscript right after a name or a closing bracket; anywhere else it opens text.
    bool bracketIsSubscript() const
    {
        // Blanks leave no token, so "a [1]" is a subscript just like "a[1]". In "x = [abc]" the
        // last token is Eq, and in "NOT [abc]" it is Not, so both brackets open text.
        if (m_tokens.empty())
            return false;
        const Kind k = m_tokens.back().kind;
        return k == Kind::Ident || k == Kind::RParen || k == Kind::RBracket;
    }

    // Tells whether the last token completes a value, in which case an operator is due next rather
    // than another operand.
    bool operandEnded() const
    {
        if (m_tokens.empty())
            return false;
        switch (m_tokens.back().kind) {
        case Kind::Ident:
        case Kind::Number:
        case Kind::String:
        case Kind::Date:
        case Kind::True:
        case Kind::False:
        case Kind::Null:
        case Kind::RParen:
        case Kind::RBracket: return true;
        default: return false;
        }
    }

    bool matchWord(const char *dotted) const
    {
        const QLatin1String word(dotted);
        if (m_at + word.size() > m_text.size())
            return false;
        return QStringView(m_text).mid(m_at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }

    // Adds exactly one token or throws. Every branch must also move the cursor forward, or the
    // loop in run() would never end.
    void readOne()
    {
        const qsizetype start = m_at;
        const QChar c = m_text[m_at];

        // Has to come before the test for a dot, so that ".5" is read as a number and not as a Dot
        // followed by 5.
        if (isDigit(c) || (c == u'.' && isDigit(peek(1)))) {
            readNumber();
            return;
        }
        if (c == u'.') {
            static const struct {
                const char *word;
                Kind kind;
            } dotted[] = {
                {".NULL.", Kind::Null}, {".AND.", Kind::And}, {".NOT.", Kind::Not}, {".OR.", Kind::Or},
                {".T.", Kind::True},    {".F.", Kind::False}, {".Y.", Kind::True},  {".N.", Kind::False},
            };
            // The words include their closing dot, so ".N." cannot match the start of ".NULL." and
            // the order of the table does not matter. If none fits, the dot is a member separator.
            for (const auto &d : dotted) {
                if (matchWord(d.word)) {
                    push(d.kind, start);
                    m_at += qsizetype(qstrlen(d.word));
                    return;
                }
            }
            push(Kind::Dot, start);
            ++m_at;
            return;
        }
        if (isIdentStart(c)) {
            while (m_at < m_text.size() && isIdentPart(m_text[m_at]))
                ++m_at;
            const QStringView word = QStringView(m_text).mid(start, m_at - start);
            // Keywords are words only where a name could not stand for a member.
            const bool afterMember =
                !m_tokens.empty() && (m_tokens.back().kind == Kind::Dot || m_tokens.back().kind == Kind::Arrow);
            // After a Dot or Arrow the word stays a name: "a.not" gives Ident, Dot, Ident, while
            // "not a" gives Not, Ident.
            Kind kind = Kind::Ident;
            if (!afterMember) {
                if (word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                    kind = Kind::And;
                else if (word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                    kind = Kind::Or;
                else if (word.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0)
                    kind = Kind::Not;
                else if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                    kind = Kind::Null;
            }
            // A keyword's token needs no text, like the dotted ones.
            push(kind, start, kind == Kind::Ident ? word.toString() : QString());
            return;
        }
        switch (c.unicode()) {
        case '\'':
        case '"': readString(c); return;
        case '[':
            if (bracketIsSubscript()) {
                push(Kind::LBracket, start);
                ++m_at;
            } else {
                readString(QChar(u']'));
            }
            return;
        case ']':
            // Only the end of a subscript gets here, since bracketed text uses up its own closing
            // bracket in readString().
            push(Kind::RBracket, start);
            ++m_at;
            return;
        case '{': readDate(); return;
        case '(':
            push(Kind::LParen, start);
            ++m_at;
            return;
        case ')':
            push(Kind::RParen, start);
            ++m_at;
            return;
        case ',':
            push(Kind::Comma, start);
            ++m_at;
            return;
        case '+':
            push(Kind::Plus, start);
            ++m_at;
            return;
        case '/':
            push(Kind::Slash, start);
            ++m_at;
            return;
        case '%':
            push(Kind::Percent, start);
            ++m_at;
            return;
        case '^':
            push(Kind::Power, start);
            ++m_at;
            return;
        case '$':
            // $12.50 is a currency amount where an operand stands; elsewhere "$" tests containment.
            if (!operandEnded() && (isDigit(peek(1)) || (peek(1) == u'.' && isDigit(peek(2))))) {
                // readNumber() must start on the digits, so the sign is stepped over first and the
                // position put back afterwards. "$12.50" at offset 0 becomes a Number with text
                // "12.50", value 12.5, decimals 2 and position 0.
                ++m_at;
                readNumber();
                m_tokens.back().pos = int(start);
                m_tokens.back().currency = true;
                return;
            }
            push(Kind::Dollar, start);
            ++m_at;
            return;
        // "#", "<>" and "!=" all yield Ne, just as "^" and "**" both yield Power, so later stages
        // see one kind for each operation.
        case '#':
            push(Kind::Ne, start);
            ++m_at;
            return;
        case '*':
            if (peek(1) == u'*') {
                push(Kind::Power, start);
                m_at += 2;
            } else {
                push(Kind::Star, start);
                ++m_at;
            }
            return;
        case '-':
            // Two-character operators are tested before their one-character beginnings; otherwise
            // "->" would split into Minus and Gt.
            if (peek(1) == u'>') {
                push(Kind::Arrow, start);
                m_at += 2;
            } else {
                push(Kind::Minus, start);
                ++m_at;
            }
            return;
        case '=':
            if (peek(1) == u'=') {
                push(Kind::EqEq, start);
                m_at += 2;
            } else {
                push(Kind::Eq, start);
                ++m_at;
            }
            return;
        case '!':
            if (peek(1) == u'=') {
                push(Kind::Ne, start);
                m_at += 2;
            } else {
                push(Kind::Not, start);
                ++m_at;
            }
            return;
        case '<':
            if (peek(1) == u'>') {
                push(Kind::Ne, start);
                m_at += 2;
            } else if (peek(1) == u'=') {
                push(Kind::Le, start);
                m_at += 2;
            } else {
                push(Kind::Lt, start);
                ++m_at;
            }
            return;
        case '>':
            if (peek(1) == u'=') {
                push(Kind::Ge, start);
                m_at += 2;
            } else {
                push(Kind::Gt, start);
                ++m_at;
            }
            return;
        case '&':
            // Macro substitution would run text nobody checked.
            throw ExprSyntaxError(int(start), QStringLiteral("macro substitution is not allowed"));
        default: throw ExprSyntaxError(int(start), QStringLiteral("unexpected character '%1'").arg(c));
        }
    }

    // Reads an unsigned number; a leading minus is a token of its own. Besides the value it
    // records how many digits follow the point, so "1.50" and "1.5" share a value but differ in
    // decimals. An exponent leaves that count alone: "1.25e3" is 1250 with decimals 2.
    void readNumber()
    {
        const qsizetype start = m_at;
        while (isDigit(peek()))
            ++m_at;
        int decimals = 0;
        if (peek() == u'.') {
            // "1.AND." and "1.T." belong to the operator, not to the number.
            const QChar after = peek(1);
            // A point followed by a digit starts the fraction. One followed by a letter or
            // underscore is left for readOne(), so "1.AND." yields 1 and then And. Any other
            // point, as in "1.)", is taken into the number with decimals 0.
            if (isDigit(after)) {
                ++m_at;
                while (isDigit(peek())) {
                    ++m_at;
                    ++decimals;
                }
            } else if (!isIdentStart(after)) {
                ++m_at;
            }
        }
        if ((peek() == u'e' || peek() == u'E')
            && (isDigit(peek(1)) || ((peek(1) == u'+' || peek(1) == u'-') && isDigit(peek(2))))) {
            // Two characters cover the "e" with either its sign or its first digit; the loop takes
            // the rest. For "2e+10" this skips "e+" and the loop reads "10".
            m_at += 2;
            while (isDigit(peek()))
                ++m_at;
        }
        const QString text = m_text.mid(start, m_at - start);
        // The characters are ASCII digits, a point and an exponent: from_chars reads them to the
        // same correctly rounded double as QString::toDouble(), without a detour through the locale.
        char ascii[64];
        double value = 0;
        bool ok = false;
        if (text.size() < qsizetype(sizeof ascii)) {
            for (qsizetype i = 0; i < text.size(); ++i)
                ascii[i] = char(text[i].unicode());
            const auto [end, error] = std::from_chars(ascii, ascii + text.size(), value);
            ok = error == std::errc() && end == ascii + text.size();
        }
        if (!ok)
            value = text.toDouble(&ok);
        if (!ok)
            throw ExprSyntaxError(int(start), QStringLiteral("invalid number '%1'").arg(text));
        // A number may not run straight into a name: "12abc" fails at offset 2. An "e" without
        // digits after it, as in "2e", was not taken as an exponent and is refused here too.
        if (isIdentStart(peek()))
            throw ExprSyntaxError(int(m_at), QStringLiteral("unexpected character '%1'").arg(peek()));
        ExprToken &t = push(Kind::Number, start, text);
        t.number = value;
        t.decimals = decimals;
    }

    // The first closing character ends the text, as there is no escape for it. A text holding one
    // kind of quote must therefore be written with another delimiter, as in "it's" between double
    // quotes. The token keeps the content without its delimiters, blanks included.
    void readString(QChar close)
    {
        const qsizetype start = m_at;
        const qsizetype end = m_text.indexOf(close, start + 1);
        if (end < 0)
            throw ExprSyntaxError(int(start), QStringLiteral("unterminated text"));
        push(Kind::String, start, m_text.mid(start + 1, end - start - 1));
        m_at = end + 1;
    }

    // Only cuts out what stands between the braces; the content is not checked or converted here,
    // so "{}" gives a Date token with empty text.
    void readDate()
    {
        const qsizetype start = m_at;
        const qsizetype end = m_text.indexOf(u'}', start + 1);
        if (end < 0)
            throw ExprSyntaxError(int(start), QStringLiteral("unterminated date"));
        push(Kind::Date, start, m_text.mid(start + 1, end - start - 1));
        m_at = end + 1;
    }

    const QString &m_text;
    qsizetype m_at = 0;
    std::vector<ExprToken> m_tokens;
};

} // namespace

std::vector<ExprToken> tokenizeExpression(const QString &text)
{
    // The temporary lexer lives until the end of this statement, well within the lifetime of the
    // caller's string that it refers to.
    return Lexer(text).run();
}

} // namespace remit
