/*
 * Splits menu clause text into a BarClauses in one pass over its tokens. The loop picks a branch
 * by the leading word, and that branch consumes its whole clause before the next pass. Expressions
 * are parsed only to find where they end, and their source text is what gets stored. Input that
 * fits no branch throws, so a partial result is never returned.
 */
#include "platform/xbase/eval/bar_clauses.h"

#include "platform/xbase/eval/expr_parser.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

using Kind = ExprToken::Kind;

bool isClauseWord(const ExprToken &t)
{
    return t.isIdent("KEY") || t.isIdent("SKIP") || t.isIdent("PICTURE") || t.isIdent("MESSAGE");
}

[[noreturn]] void refuse(const QString &text)
{
    throw XbaseError(XbaseError::CommandNotAllowed,
                     QStringLiteral("Menu clause is not allowed here: %1").arg(text.trimmed()));
}

// The text of one expression from the current token on, read through so its end is known.
QString expressionText(ExprParser &p, const QString &text)
{
    // In `SKIP FOR a > 1 MESSAGE "x"` the condition starts at 9 and MESSAGE at 15, so the six
    // characters between trim to `a > 1`.
    const int start = p.peek().pos;
    p.parseExpression();
    const int end = p.atEnd() ? int(text.size()) : p.peek().pos;
    return text.mid(start, end - start).trimmed();
}

} // namespace

BarClauses parseBarClauses(const QString &text)
{
    BarClauses c;
    ExprParser p(text);
    bool seenKey = false, seenPicture = false, seenMessage = false;
    while (!p.atEnd()) {
        const ExprToken &word = p.peek();
        if (word.isIdent("KEY") && !seenKey) {
            seenKey = true;
            p.next();
            // A key label: names, digits and "+" up to a comma or the next clause.
            QString key;
            // Spaces vanish because only token text is joined: `alt + f4` becomes ALT+F4. Stopping
            // at a clause word leaves it for the outer loop.
            while (!p.atEnd() && p.peek().kind != Kind::Comma && !isClauseWord(p.peek())) {
                const ExprToken &t = p.next();
                if (t.kind == Kind::Ident || t.kind == Kind::Number)
                    key += t.text.toUpper();
                else if (t.kind == Kind::Plus)
                    key += u'+';
                else
                    refuse(text);
            }
            // Reached with nothing collected by `KEY` alone or `KEY , "x"`.
            if (key.isEmpty())
                refuse(text);
            c.key = key;
            if (p.accept(Kind::Comma))
                c.keyLabel = expressionText(p, text);
        } else if (word.isIdent("SKIP") && !c.skip) {
            p.next();
            c.skip = true;
            if (p.peek().isIdent("FOR")) {
                p.next();
                c.skipFor = expressionText(p, text);
            }
        } else if (word.isIdent("PICTURE") && !seenPicture) {
            seenPicture = true;
            p.next();
            c.picture = expressionText(p, text);
        } else if (word.isIdent("MESSAGE") && !seenMessage) {
            seenMessage = true;
            p.next();
            c.message = expressionText(p, text);
        } else {
            // A repeated clause also lands here, since its flag makes the branch above fail.
            refuse(text);
        }
    }
    return c;
}

} // namespace remit
