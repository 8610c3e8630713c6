#pragma once

#include "platform/xbase/eval/expr_lexer.h"
#include "platform/xbase/eval/expr_node.h"

#include <QString>

#include <vector>

namespace remit {

// Reads xBase expressions into a syntax tree. Throws ExprSyntaxError with the offset of the token
// where the text stops making sense.
//
// Precedence, loosest first: OR; AND; NOT; comparisons (= == <> != # < > <= >= $); + -; * / %;
// unary - +; ^ **; then calls, subscripts and members. Binary operators group from the left.
class ExprParser {
public:
    explicit ExprParser(const QString &text);

    // The whole text as one expression.
    ExprNodePtr parseAll();

    // For the command reader, which shares the tokens: one expression from the current token on.
    ExprNodePtr parseExpression();
    // One operand with its calls, subscripts and members, but no operator: an assignment's target.
    ExprNodePtr parseOperand() { return parsePostfix(); }
    const ExprToken &peek(size_t ahead = 0) const;
    const ExprToken &next();
    bool accept(ExprToken::Kind kind);
    const ExprToken &expect(ExprToken::Kind kind, const char *what);
    bool atEnd() const { return peek().kind == ExprToken::Kind::End; }
    [[noreturn]] void fail(const ExprToken &at, const QString &detail) const;
    [[noreturn]] void failUnexpected(const ExprToken &at) const;
    size_t mark() const { return m_at; }
    void reset(size_t mark) { m_at = mark; }

    // The name at the current token as upper case; fails when there is none.
    QString expectName(const char *what);

private:
    ExprNodePtr parseOr();
    ExprNodePtr parseAnd();
    ExprNodePtr parseNot();
    ExprNodePtr parseRelation();
    ExprNodePtr parseAdditive();
    ExprNodePtr parseMultiplicative();
    ExprNodePtr parseUnary();
    ExprNodePtr parsePower();
    ExprNodePtr parsePostfix();
    ExprNodePtr parsePrimary();
    ExprNodePtr parseName();
    ExprNodePtr parseCast(int pos);
    ExprNodePtr parseDateLiteral(const ExprToken &token);
    void parseArguments(ExprNode &call, ExprToken::Kind close);

    struct DepthGuard;

    std::vector<ExprToken> m_tokens;
    size_t m_at = 0;
    int m_depth = 0;
};

// The syntax tree of a whole expression text.
ExprNodePtr parseExpressionText(const QString &text);

} // namespace remit
