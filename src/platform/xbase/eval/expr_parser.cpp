/*
 * A recursive descent parser that turns expression tokens into a tree of nodes. The constructor
 * tokenizes the text up front, and the parse methods then share one cursor, m_at, over those
 * tokens. Control descends from parseOr through the tighter operators to parsePostfix and
 * parsePrimary, then re-enters parseExpression for parentheses, arguments and CAST. A method stops
 * at the first token it cannot use, and its caller decides whether that token continues the
 * expression or is an error. Failures throw ExprSyntaxError, so no partial tree is returned.
 */
#include "platform/xbase/eval/expr_parser.h"

#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/eval/upper_name.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/limits.h"

namespace remit {

using Kind = ExprToken::Kind;

namespace {

ExprNodePtr makeNode(ExprNode::Kind kind, int pos)
{
    auto node = std::make_unique<ExprNode>();
    node->kind = kind;
    node->pos = pos;
    return node;
}

ExprNodePtr makeBinary(ExprOp op, int pos, ExprNodePtr left, ExprNodePtr right)
{
    auto node = makeNode(ExprNode::Kind::Binary, pos);
    node->op = op;
    node->children.reserve(2);
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
}

ExprNodePtr makeUnary(ExprOp op, int pos, ExprNodePtr operand)
{
    auto node = makeNode(ExprNode::Kind::Unary, pos);
    node->op = op;
    node->children.push_back(std::move(operand));
    return node;
}

QString describe(const ExprToken &t)
{
    switch (t.kind) {
    case Kind::End: return QStringLiteral("unexpected end of text");
    case Kind::Ident: return QStringLiteral("unexpected name '%1'").arg(t.text);
    case Kind::Number: return QStringLiteral("unexpected number %1").arg(t.text);
    case Kind::String: return QStringLiteral("unexpected text");
    default: return QStringLiteral("unexpected symbol");
    }
}

} // namespace

// Nesting is bounded so that a hostile text cannot exhaust the stack.
struct ExprParser::DepthGuard {
    DepthGuard(ExprParser &parser) : m_parser(parser)
    {
        if (++m_parser.m_depth > limits::MaxExpressionDepth)
            m_parser.fail(m_parser.peek(), QStringLiteral("expression is nested too deeply"));
    }
    // Gives the level back on leaving the scope, also when a nested parse throws, so siblings do
    // not add up: in f(a, b) both arguments run at depth 2.
    ~DepthGuard() { --m_parser.m_depth; }
    ExprParser &m_parser;
};

ExprParser::ExprParser(const QString &text) : m_tokens(tokenizeExpression(text))
{
    // Long operator chains make deep trees; no stored text comes near this.
    constexpr size_t maxTokens = limits::MaxExpressionTokens;
    if (m_tokens.size() > maxTokens)
        throw ExprSyntaxError(m_tokens[maxTokens].pos, QStringLiteral("expression is too long"));
}

// Looking past the end gives the last token again, so peek(1) and peek(2) need no bounds check
// near the end of the text. It relies on the token list not being empty, since size() - 1 is
// unsigned.
const ExprToken &ExprParser::peek(size_t ahead) const
{
    const size_t i = qMin(m_at + ahead, m_tokens.size() - 1);
    return m_tokens[i];
}

// Returns the token it steps over, but stays put on the last one. The reference points into
// m_tokens, which the parse methods do not change; that is why callers may keep it while they go
// on reading.
const ExprToken &ExprParser::next()
{
    const ExprToken &t = m_tokens[m_at];
    if (m_at + 1 < m_tokens.size())
        ++m_at;
    return t;
}

bool ExprParser::accept(Kind kind)
{
    if (peek().kind != kind)
        return false;
    next();
    return true;
}

const ExprToken &ExprParser::expect(Kind kind, const char *what)
{
    if (peek().kind != kind)
        fail(peek(), QStringLiteral("expected %1").arg(QLatin1String(what)));
    return next();
}

void ExprParser::fail(const ExprToken &at, const QString &detail) const
{
    throw ExprSyntaxError(at.pos, detail);
}

void ExprParser::failUnexpected(const ExprToken &at) const
{
    fail(at, describe(at));
}

QString ExprParser::expectName(const char *what)
{
    return upperName(expect(Kind::Ident, what).text);
}

ExprNodePtr ExprParser::parseAll()
{
    ExprNodePtr node = parseExpression();
    if (!atEnd())
        failUnexpected(peek());
    return node;
}

// The guard lasts until the whole subexpression is read. Parentheses, arguments and CAST come back
// through here, so f(g((x))) reaches depth 4: the text itself, the argument of f, that of g, and
// the parentheses.
ExprNodePtr ExprParser::parseExpression()
{
    DepthGuard guard(*this);
    return parseOr();
}

// Reads the tighter level first and then folds in one OR at a time: a OR b OR c becomes (a OR b)
// OR c. The AND, comparison, additive and multiplicative levels use the same loop, which builds
// long chains without deeper recursion.
ExprNodePtr ExprParser::parseOr()
{
    ExprNodePtr left = parseAnd();
    while (peek().kind == Kind::Or) {
        // The position is taken before the call below, because the order in which arguments are
        // evaluated is unspecified and parseAnd moves the cursor.
        const int pos = next().pos;
        left = makeBinary(ExprOp::Or, pos, std::move(left), parseAnd());
    }
    return left;
}

ExprNodePtr ExprParser::parseAnd()
{
    ExprNodePtr left = parseNot();
    while (peek().kind == Kind::And) {
        const int pos = next().pos;
        left = makeBinary(ExprOp::And, pos, std::move(left), parseNot());
    }
    return left;
}

// Recurses on itself without passing parseExpression, so it takes its own guard; otherwise a long
// run of NOTs would escape the depth limit. The operand is a whole comparison: NOT a = b is NOT (a
// = b).
ExprNodePtr ExprParser::parseNot()
{
    if (peek().kind == Kind::Not) {
        DepthGuard guard(*this);
        const int pos = next().pos;
        return makeUnary(ExprOp::Not, pos, parseNot());
    }
    return parseRelation();
}

ExprNodePtr ExprParser::parseRelation()
{
    ExprNodePtr left = parseAdditive();
    while (true) {
        ExprOp op;
        switch (peek().kind) {
        case Kind::Eq: op = ExprOp::Eq; break;
        case Kind::EqEq: op = ExprOp::ExactEq; break;
        case Kind::Ne: op = ExprOp::Ne; break;
        case Kind::Lt: op = ExprOp::Lt; break;
        case Kind::Gt: op = ExprOp::Gt; break;
        case Kind::Le: op = ExprOp::Le; break;
        case Kind::Ge: op = ExprOp::Ge; break;
        case Kind::Dollar: op = ExprOp::Contains; break;
        default: return left;
        }
        const int pos = next().pos;
        left = makeBinary(op, pos, std::move(left), parseAdditive());
    }
}

ExprNodePtr ExprParser::parseAdditive()
{
    ExprNodePtr left = parseMultiplicative();
    while (peek().kind == Kind::Plus || peek().kind == Kind::Minus) {
        const ExprToken &t = next();
        const ExprOp op = t.kind == Kind::Plus ? ExprOp::Add : ExprOp::Sub;
        left = makeBinary(op, t.pos, std::move(left), parseMultiplicative());
    }
    return left;
}

ExprNodePtr ExprParser::parseMultiplicative()
{
    ExprNodePtr left = parseUnary();
    while (true) {
        ExprOp op;
        switch (peek().kind) {
        case Kind::Star: op = ExprOp::Mul; break;
        case Kind::Slash: op = ExprOp::Div; break;
        case Kind::Percent: op = ExprOp::Mod; break;
        default: return left;
        }
        const int pos = next().pos;
        left = makeBinary(op, pos, std::move(left), parseUnary());
    }
}

// A sign applies to everything parsePower reads, so -2 ^ 2 is -(2 ^ 2), which is -4. Signs may
// repeat, and the guard counts each one.
ExprNodePtr ExprParser::parseUnary()
{
    if (peek().kind == Kind::Minus || peek().kind == Kind::Plus) {
        DepthGuard guard(*this);
        const ExprToken &t = next();
        return makeUnary(t.kind == Kind::Minus ? ExprOp::Neg : ExprOp::Plus, t.pos, parseUnary());
    }
    // "!" and .NOT. bind loosely, but may also open an operand: 1 + !x is still read.
    if (peek().kind == Kind::Not) {
        // Here NOT takes a single operand: 1 + !x = 2 groups as (1 + (!x)) = 2, whereas a leading
        // !x = 2 is caught by parseNot and negates the comparison.
        DepthGuard guard(*this);
        const int pos = next().pos;
        return makeUnary(ExprOp::Not, pos, parseUnary());
    }
    return parsePower();
}

// Powers also group from the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64, not 2 ^ 9 = 512.
ExprNodePtr ExprParser::parsePower()
{
    ExprNodePtr left = parsePostfix();
    while (peek().kind == Kind::Power) {
        const int pos = next().pos;
        ExprNodePtr right;
        // parsePostfix reads no sign, so one sign in front of the exponent is taken here. It
        // covers only that operand: 2 ^ -1 ^ 2 is (2 ^ (-1)) ^ 2, and a second sign is an error.
        if (peek().kind == Kind::Minus || peek().kind == Kind::Plus) {
            const ExprToken &t = next();
            right = makeUnary(t.kind == Kind::Minus ? ExprOp::Neg : ExprOp::Plus, t.pos, parsePostfix());
        } else {
            right = parsePostfix();
        }
        left = makeBinary(ExprOp::Pow, pos, std::move(left), std::move(right));
    }
    return left;
}

// Wraps the node read so far at each dot, so the tree grows outward: a[1].b.c() is a call of c on
// member b of element a[1].
ExprNodePtr ExprParser::parsePostfix()
{
    ExprNodePtr node = parsePrimary();
    while (peek().kind == Kind::Dot) {
        const int pos = next().pos;
        const QString name = expectName("a member name after \".\"");
        if (peek().kind == Kind::LParen) {
            next();
            auto call = makeNode(ExprNode::Kind::MethodCall, pos);
            call->name = name;
            call->children.push_back(std::move(node));
            parseArguments(*call, Kind::RParen);
            node = std::move(call);
        } else {
            auto member = makeNode(ExprNode::Kind::Member, pos);
            member->name = name;
            member->children.push_back(std::move(node));
            node = std::move(member);
        }
    }
    return node;
}

// The caller has consumed the opening bracket; the closing one is consumed here. An empty list
// adds nothing, while a trailing comma as in f(1,) fails, because an expression must follow it.
void ExprParser::parseArguments(ExprNode &call, Kind close)
{
    if (accept(close))
        return;
    call.children.reserve(4); // most calls take up to four: one allocation, not three
    while (true) {
        call.children.push_back(parseExpression());
        if (accept(close))
            return;
        if (!accept(Kind::Comma))
            fail(peek(),
                 close == Kind::RParen ? QStringLiteral("expected \",\" or \")\"")
                                       : QStringLiteral("expected \",\" or \"]\""));
    }
}

ExprNodePtr ExprParser::parsePrimary()
{
    const ExprToken &t = peek();
    switch (t.kind) {
    case Kind::Number: {
        next();
        auto node = makeNode(ExprNode::Kind::Literal, t.pos);
        node->literal = t.currency ? Value::currencyFromDouble(t.number) : Value(t.number, t.decimals);
        return node;
    }
    case Kind::String: {
        next();
        auto node = makeNode(ExprNode::Kind::Literal, t.pos);
        node->literal = Value(t.text);
        return node;
    }
    case Kind::Date: {
        next();
        return parseDateLiteral(t);
    }
    case Kind::True:
    case Kind::False: {
        next();
        auto node = makeNode(ExprNode::Kind::Literal, t.pos);
        node->literal = Value(t.kind == Kind::True);
        return node;
    }
    case Kind::Null: {
        next();
        auto node = makeNode(ExprNode::Kind::Literal, t.pos);
        node->literal = Value();
        return node;
    }
    case Kind::LParen: {
        next();
        ExprNodePtr inner = parseExpression();
        expect(Kind::RParen, "\")\"");
        return inner;
    }
    case Kind::Ident: return parseName();
    default: failUnexpected(t);
    }
}

// The token after the name decides what it is, and the order of the tests matters: CAST must come
// before the general call. Without a parenthesis after it, CAST is an ordinary name.
ExprNodePtr ExprParser::parseName()
{
    const ExprToken &t = next();
    const QString name = upperName(t.text);

    if (name == QLatin1String("CAST") && peek().kind == Kind::LParen) {
        next();
        return parseCast(t.pos);
    }
    if (peek().kind == Kind::LParen) {
        next();
        auto call = makeNode(ExprNode::Kind::Call, t.pos);
        call->name = name;
        parseArguments(*call, Kind::RParen);
        return call;
    }
    if (peek().kind == Kind::LBracket) {
        next();
        auto sub = makeNode(ExprNode::Kind::Subscript, t.pos);
        sub->name = name;
        parseArguments(*sub, Kind::RBracket);
        if (sub->children.empty())
            fail(t, QStringLiteral("an array element needs a subscript"));
        return sub;
    }
    if (peek().kind == Kind::Arrow) {
        next();
        const QString field = expectName("a field name after \"->\"");
        if (name == QLatin1String("M")) {
            auto node = makeNode(ExprNode::Kind::MemVar, t.pos);
            node->name = field;
            return node;
        }
        auto node = makeNode(ExprNode::Kind::Qualified, t.pos);
        node->qualifier = name;
        node->name = field;
        node->aliasOnly = true;
        return node;
    }
    // Looking ahead leaves a.b(...) alone: there a is returned as a plain Name and parsePostfix
    // builds the method call. In a.b.c only a.b is taken as Qualified, and .c becomes a Member
    // around it.
    if (peek().kind == Kind::Dot && peek(1).kind == Kind::Ident && peek(2).kind != Kind::LParen) {
        next();
        const QString member = upperName(next().text);
        if (name == QLatin1String("M")) {
            if (peek().kind == Kind::LBracket) {
                next();
                auto sub = makeNode(ExprNode::Kind::Subscript, t.pos);
                sub->name = member;
                sub->qualifier = name;
                parseArguments(*sub, Kind::RBracket);
                return sub;
            }
            auto node = makeNode(ExprNode::Kind::MemVar, t.pos);
            node->name = member;
            return node;
        }
        auto node = makeNode(ExprNode::Kind::Qualified, t.pos);
        node->qualifier = name;
        node->name = member;
        return node;
    }
    auto node = makeNode(ExprNode::Kind::Name, t.pos);
    node->name = name;
    return node;
}

// Starts after the opening parenthesis and consumes the closing one. AS is no operator, so
// parseExpression stops at it by itself.
ExprNodePtr ExprParser::parseCast(int pos)
{
    auto node = makeNode(ExprNode::Kind::Cast, pos);
    node->children.push_back(parseExpression());
    if (!peek().isIdent("AS"))
        fail(peek(), QStringLiteral("expected AS"));
    next();
    const ExprToken &typeToken = expect(Kind::Ident, "a type after AS");
    const QString type = typeToken.text.toUpper();
    static const struct {
        const char *name;
        char letter;
    } types[] = {
        {"C", 'C'},       {"CHAR", 'C'},     {"CHARACTER", 'C'}, {"V", 'C'},        {"VARCHAR", 'C'}, {"N", 'N'},
        {"NUMERIC", 'N'}, {"F", 'N'},        {"FLOAT", 'N'},     {"B", 'N'},        {"DOUBLE", 'N'},  {"I", 'I'},
        {"INT", 'I'},     {"INTEGER", 'I'},  {"Y", 'Y'},         {"CURRENCY", 'Y'}, {"D", 'D'},       {"DATE", 'D'},
        {"T", 'T'},       {"DATETIME", 'T'}, {"L", 'L'},         {"LOGICAL", 'L'},  {"M", 'M'},       {"MEMO", 'M'},
    };
    bool known = false;
    for (const auto &ty : types) {
        if (type == QLatin1String(ty.name)) {
            node->cast.type = ty.letter;
            known = true;
            break;
        }
    }
    if (!known)
        fail(typeToken, QStringLiteral("unknown type '%1'").arg(typeToken.text));
    if (accept(Kind::LParen)) {
        const ExprToken &w = expect(Kind::Number, "a width");
        node->cast.width = int(w.number);
        if (accept(Kind::Comma))
            node->cast.decimals = int(expect(Kind::Number, "decimals").number);
        expect(Kind::RParen, "\")\"");
    }
    // An omitted width is still -1 here, so CAST(x AS C) fails by the same test as C(0).
    if (node->cast.type == 'C' && node->cast.width < 1)
        fail(typeToken, QStringLiteral("a text type needs a width"));
    // Both tokens are checked before either is consumed. NULL and no clause at all leave the same
    // result, nullable true; only NOT NULL changes it.
    if (peek().kind == Kind::Not && peek(1).kind == Kind::Null) {
        next();
        next();
        node->cast.nullable = false;
    } else if (accept(Kind::Null)) {
        node->cast.nullable = true;
    }
    expect(Kind::RParen, "\")\"");
    return node;
}

// Three readings are tried in order: blank, strict with a leading ^, and loose through parseDate
// or parseDateTime. Blank comes first, so {^} is an empty date and not an error.
ExprNodePtr ExprParser::parseDateLiteral(const ExprToken &token)
{
    auto node = makeNode(ExprNode::Kind::Literal, token.pos);
    QString text = token.text.trimmed();
    bool strict = false;
    if (text.startsWith(u'^')) {
        strict = true;
        text = text.mid(1).trimmed();
    }
    const bool hasTime = text.contains(u':');
    bool blank = true;
    // Separators alone count as blank, so { / / } is the empty date and { / / : } the empty
    // date-time; the colon makes the difference.
    for (QChar c : text) {
        if (c != u' ' && c != u'.' && c != u'/' && c != u'-' && c != u':') {
            blank = false;
            break;
        }
    }
    if (blank) {
        node->literal = hasTime ? Value(QDateTime()) : Value(QDate());
        return node;
    }
    if (strict) {
        // {^yyyy-mm-dd[ hh:mm[:ss]]}: the unambiguous form.
        const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
        // value(0) gives a copy, so replacing the separators leaves parts as it is. 2024/3/5
        // becomes 2024-3-5, and M and d take one digit or two.
        const QDate date =
            QDate::fromString(parts.value(0).replace(u'/', u'-').replace(u'.', u'-'), QStringLiteral("yyyy-M-d"));
        if (!date.isValid())
            fail(token, QStringLiteral("invalid date {%1}").arg(token.text));
        if (parts.size() > 1) {
            QTime time = QTime::fromString(parts[1], QStringLiteral("H:m:s"));
            if (!time.isValid())
                time = QTime::fromString(parts[1], QStringLiteral("H:m"));
            if (!time.isValid())
                fail(token, QStringLiteral("invalid time {%1}").arg(token.text));
            node->literal = Value(QDateTime(date, time));
        } else {
            node->literal = Value(date);
        }
        return node;
    }
    // {dd.mm.yyyy[ hh:mm:ss]}: a date that does not exist reads as the empty date, as text does.
    if (hasTime)
        node->literal = Value(parseDateTime(text));
    else
        node->literal = Value(parseDate(text));
    return node;
}

ExprNodePtr parseExpressionText(const QString &text)
{
    return ExprParser(text).parseAll();
}

} // namespace remit
