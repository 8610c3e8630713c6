/*
 * Turns one line of stored command text into a prepared form and runs it against an evaluation
 * context. parseInto recognises the accepted forms and fills an Impl with compiled nodes, targets
 * or expression text; Command::parse keeps that result, or the error it ended in, in one shared
 * cache keyed by the exact text; Impl::run then acts on the kind. Assignments end in assignTarget,
 * while the index, filter and locate commands hand their text to the binding functions, which
 * compile it when the command runs. Parsing takes no context, so a cached Impl can serve many
 * contexts.
 */
#include "platform/xbase/eval/command.h"

#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/expr_compiler.h"
#include "platform/xbase/eval/expr_parser.h"
#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/xbase_error.h"

#include <QHash>
#include <QMutex>

namespace remit {

namespace {

using Kind = ExprToken::Kind;

[[noreturn]] void refuse(const QString &text)
{
    throw XbaseError(XbaseError::CommandNotAllowed,
                     QStringLiteral("Command is not allowed here: %1").arg(text.trimmed()));
}

// The left side of an assignment, already compiled. Variable uses the name alone, Element adds one
// or two indexes, and Property uses the owner with the property's name.
struct Target {
    enum class Kind { Variable, Element, Property };
    Kind kind = Kind::Variable;
    QString name;
    std::vector<EvalNodePtr> indexes;
    EvalNodePtr owner; // the object whose property is assigned
};

// A name followed by round brackets parses as a Call, so a(2) = 5 and a[2] = 5 both become an
// Element. Whether the name really is an array is checked only when the command runs, in
// assignTarget.
Target targetOf(ExprNode &node, const QString &text)
{
    Target t;
    switch (node.kind) {
    case ExprNode::Kind::Name:
    case ExprNode::Kind::MemVar:
        t.kind = Target::Kind::Variable;
        t.name = node.name;
        return t;
    case ExprNode::Kind::Subscript:
    case ExprNode::Kind::Call:
        // One or two subscripts are required here, which is why assignTarget may read indexes[0]
        // without testing the size.
        if (node.children.empty() || node.children.size() > 2)
            refuse(text);
        t.kind = Target::Kind::Element;
        t.name = node.name;
        for (auto &c : node.children)
            t.indexes.push_back(compileTree(*c));
        return t;
    case ExprNode::Kind::Qualified: {
        if (node.aliasOnly)
            refuse(text); // fields change through the table engine, never by assignment
        // The qualifier is only text in the parsed node, so a Name node is made for it to be
        // compiled as an object. The compiled node copies the name, so this local one may go out
        // of scope.
        ExprNode owner;
        owner.kind = ExprNode::Kind::Name;
        owner.pos = node.pos;
        owner.name = node.qualifier;
        t.kind = Target::Kind::Property;
        t.name = node.name;
        t.owner = compileTree(owner);
        return t;
    }
    case ExprNode::Kind::Member:
        t.kind = Target::Kind::Property;
        t.name = node.name;
        t.owner = compileTree(*node.children[0]);
        return t;
    default: refuse(text);
    }
}

// Null, non-numeric values and numbers below 1 are refused. The test comes before the fraction is
// cut, so 0.5 throws while 2.9 gives 2.
int subscriptOf(const Value &v)
{
    if (!v.isNumeric() || v.isNull() || v.number() < 1)
        throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("Invalid subscript reference."));
    return int(v.number());
}

// A plain value overwrites a local that already exists; a name missing from the locals is not
// added there but goes on to the variables. An object passes by the locals, whose slots hold a
// Value, and is stored through assignObject.
void assignVariable(EvalContext &context, const QString &key, const Value &value, const XObjectPtr &object)
{
    if (context.locals && !object) {
        if (Value *local = context.locals->find(key)) {
            *local = value;
            return;
        }
    }
    if (!context.vars)
        throw XbaseError(XbaseError::VariableNotFound, QStringLiteral("Variable '%1' is not found.").arg(key));
    if (object)
        context.vars->assignObject(key, object);
    else
        context.vars->assign(key, value);
}

void assignTarget(EvalContext &context, const Target &t, const Value &value, const XObjectPtr &object)
{
    switch (t.kind) {
    case Target::Kind::Variable: assignVariable(context, t.name, value, object); return;
    case Target::Kind::Element: {
        // The array must exist already, since assigning to an element does not create one. The
        // check precedes the subscripts, so their calls do not run when the name is wrong.
        if (!context.vars || !context.vars->isArray(t.name))
            throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("'%1' is not an array.").arg(t.name));
        const int row = subscriptOf(t.indexes[0]->eval(context));
        // Column 0 can only mean that no second subscript was given, because subscriptOf returns 1
        // or more.
        const int column = t.indexes.size() > 1 ? subscriptOf(t.indexes[1]->eval(context)) : 0;
        context.vars->setElement(t.name, value, row, column);
        return;
    }
    case Target::Kind::Property: {
        XObjectPtr owner = t.owner->evalObject(context);
        if (!owner)
            throw XbaseError(XbaseError::NotAnObject, QStringLiteral("The owner of %1 is not an object.").arg(t.name));
        owner->setProperty(t.name, value);
        return;
    }
    }
}

bool isKeyword(const ExprToken &t, const char *word)
{
    return t.isIdent(word);
}

} // namespace

// What parsing leaves for run. Only the fields of the command's own kind are filled. A nonzero
// errorNumber marks text that was refused, and an errorPosition of 0 or more marks that refusal as
// a syntax error.
struct Command::Impl {
    QString text;
    Command::Kind kind = Command::Kind::Evaluate;
    EvalNodePtr value;
    std::vector<Target> targets;
    QString procedure;
    std::vector<EvalNodePtr> args;
    QString expressionText; // the key of INDEX ON, the condition of SET FILTER and LOCATE
    QString tag;
    bool descending = false;
    int errorNumber = 0;
    QString errorMessage;
    int errorPosition = -1;
    QString errorDetail;

    void run(EvalContext &context) const;
};

namespace {

// The text from a token to the start of another (or to the end).
QString slice(const QString &text, const ExprToken &from, const ExprToken *to)
{
    // Token positions count from the start of the same text. In "INDEX ON a+b TAG t" the key
    // starts at 9 and TAG at 13, so four characters are taken and the trim drops the blank after
    // b.
    const int end = to ? to->pos : int(text.size());
    return text.mid(from.pos, end - from.pos).trimmed();
}

// Tries the keyword forms first, then an assignment, then a call standing alone; a form that
// matches returns at once. The text must be set in the Impl beforehand, because the parser and the
// slices both read it.
void parseInto(Command::Impl &c)
{
    const QString &text = c.text;
    ExprParser p(text);
    if (p.atEnd())
        refuse(text);
    const ExprToken &first = p.peek();
    // A keyword followed by =, [, . or ( is taken as an ordinary name. So STORE = 5 assigns a
    // variable called STORE and DO(1) is a call, while DO calc is the command.
    const bool keywordPosition = p.peek(1).kind != Kind::Eq && p.peek(1).kind != Kind::LBracket
        && p.peek(1).kind != Kind::Dot && p.peek(1).kind != Kind::LParen;

    if (first.kind == Kind::Eq) {
        p.next();
        c.kind = Command::Kind::Evaluate;
        c.value = compileTree(*p.parseAll());
        return;
    }
    if (keywordPosition && isKeyword(first, "STORE")) {
        p.next();
        c.kind = Command::Kind::Store;
        c.value = compileTree(*p.parseExpression());
        if (!isKeyword(p.peek(), "TO"))
            p.fail(p.peek(), QStringLiteral("expected TO"));
        p.next();
        do {
            ExprNodePtr target = p.parseOperand();
            c.targets.push_back(targetOf(*target, text));
        } while (p.accept(Kind::Comma));
        if (!p.atEnd())
            p.failUnexpected(p.peek());
        return;
    }
    if (keywordPosition && isKeyword(first, "DO")) {
        p.next();
        // Without this test FORM would be read as the name of a procedure.
        if (isKeyword(p.peek(), "FORM"))
            refuse(text);
        c.kind = Command::Kind::Call;
        c.procedure = p.expectName("a procedure name");
        if (isKeyword(p.peek(), "WITH")) {
            p.next();
            do {
                c.args.push_back(compileTree(*p.parseExpression()));
            } while (p.accept(Kind::Comma));
        }
        if (!p.atEnd())
            p.failUnexpected(p.peek());
        return;
    }
    if (keywordPosition && isKeyword(first, "INDEX") && isKeyword(p.peek(1), "ON")) {
        p.next();
        p.next();
        c.kind = Command::Kind::IndexOn;
        // The token is copied, since the parser moves on while its position is still needed for
        // the slice.
        const ExprToken keyStart = p.peek();
        // The tree is dropped: parsing here checks the syntax and finds where the key ends. The
        // text is kept instead, because the key function can be compiled only once the area and
        // its schema are known.
        p.parseExpression();
        if (!isKeyword(p.peek(), "TAG"))
            p.fail(p.peek(), QStringLiteral("expected TAG"));
        c.expressionText = slice(text, keyStart, &p.peek());
        p.next();
        c.tag = p.expect(Kind::Ident, "a tag name").text;
        // The options may come in any order. ASCENDING and ADDITIVE are accepted but change
        // nothing, since ascending is the default.
        while (!p.atEnd()) {
            if (isKeyword(p.peek(), "DESCENDING"))
                c.descending = true;
            else if (!isKeyword(p.peek(), "ASCENDING") && !isKeyword(p.peek(), "ADDITIVE"))
                refuse(text);
            p.next();
        }
        return;
    }
    if (keywordPosition && isKeyword(first, "SET") && isKeyword(p.peek(1), "FILTER") && isKeyword(p.peek(2), "TO")) {
        p.next();
        p.next();
        p.next();
        c.kind = Command::Kind::SetFilter;
        // With nothing after TO the expression text stays empty, which setFilter takes as an order
        // to remove the filter.
        if (!p.atEnd()) {
            const ExprToken start = p.peek();
            p.parseAll();
            c.expressionText = slice(text, start, nullptr);
        }
        return;
    }
    if (keywordPosition && isKeyword(first, "LOCATE") && isKeyword(p.peek(1), "FOR")) {
        p.next();
        p.next();
        c.kind = Command::Kind::Locate;
        const ExprToken start = p.peek();
        p.parseAll();
        c.expressionText = slice(text, start, nullptr);
        return;
    }

    // An assignment: a target, "=", a value.
    const size_t mark = p.mark();
    // Only the token after the operand tells an assignment from a call, so the operand is read on
    // trial. For total = 5 the = follows and the target is kept; for obj.refresh() there is none,
    // and the parser goes back to the mark to read the whole text as an expression.
    if (first.kind == Kind::Ident) {
        ExprNodePtr target = p.parseOperand();
        if (p.peek().kind == Kind::Eq) {
            p.next();
            c.kind = Command::Kind::Assign;
            c.targets.push_back(targetOf(*target, text));
            c.value = compileTree(*p.parseAll());
            return;
        }
    }
    p.reset(mark);

    // A call standing alone: a function or procedure, an object's method (with or without brackets).
    ExprNodePtr node = p.parseAll();
    // Only calls are accepted on their own. A bare name or a sum such as a + b is refused here,
    // though the same text after a leading = would be evaluated.
    switch (node->kind) {
    case ExprNode::Kind::Call:
    case ExprNode::Kind::MethodCall:
        c.kind = Command::Kind::Evaluate;
        c.value = compileTree(*node);
        return;
    case ExprNode::Kind::Member:
    case ExprNode::Kind::Qualified: {
        if (node->aliasOnly)
            refuse(text);
        // Left as it is, obj.refresh would compile to reading a property. It is rebuilt as a
        // method call without arguments, with the owner as child 0, where compileTree looks for
        // it. A Member already has an owner node to move; a Qualified name needs one made from its
        // qualifier.
        auto call = std::make_unique<ExprNode>();
        call->kind = ExprNode::Kind::MethodCall;
        call->pos = node->pos;
        call->name = node->name;
        if (node->kind == ExprNode::Kind::Member) {
            call->children.push_back(std::move(node->children[0]));
        } else {
            auto owner = std::make_unique<ExprNode>();
            owner->kind = ExprNode::Kind::Name;
            owner->pos = node->pos;
            owner->name = node->qualifier;
            call->children.push_back(std::move(owner));
        }
        c.kind = Command::Kind::Evaluate;
        c.value = compileTree(*call);
        return;
    }
    default: refuse(text);
    }
}

struct CommandCache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const Command::Impl>> entries;
};

CommandCache &commandCache()
{
    static CommandCache c;
    return c;
}

// An empty alias makes areaFor return the current area or throw NoTableOpen, so a table command
// without a table fails before its expression is compiled.
WorkArea &currentAreaOf(EvalContext &context)
{
    return context.areaFor(QString());
}

} // namespace

void Command::Impl::run(EvalContext &context) const
{
    switch (kind) {
    case Command::Kind::Assign:
    case Command::Kind::Store: {
        // The object is asked for first, because reading a variable that holds an object as a
        // value is an error. When there is no object the value is evaluated once and the same
        // result goes to each target, from left to right.
        const XObjectPtr object = value->evalObject(context);
        const Value v = object ? Value() : value->eval(context);
        for (const Target &t : targets)
            assignTarget(context, t, v, object);
        return;
    }
    case Command::Kind::Evaluate: value->eval(context); return;
    case Command::Kind::Call: {
        const FunctionRegistry::Entry *entry = context.registry().find(procedure);
        if (!entry)
            throw XbaseError(XbaseError::UnknownFunction,
                             QStringLiteral("File '%1.prg' does not exist.").arg(procedure.toLower()));
        // The count is checked before the arguments are evaluated, so a wrong call has no side
        // effects. A negative maxArgs means there is no upper limit.
        const int n = int(args.size());
        if (n < entry->minArgs)
            throw XbaseError(XbaseError::TooFewArguments, QStringLiteral("Too few arguments: %1().").arg(entry->name));
        if (entry->maxArgs >= 0 && n > entry->maxArgs)
            throw XbaseError(XbaseError::TooManyArguments,
                             QStringLiteral("Too many arguments: %1().").arg(entry->name));
        // Args receives a pointer into this list, so the list has to stay alive and unchanged
        // until the function returns.
        QList<Value> values;
        for (const EvalNodePtr &a : args)
            values.append(a->eval(context));
        entry->function(context, Args(values.constData(), int(values.size()), entry->name));
        return;
    }
    case Command::Kind::IndexOn: indexOn(context, currentAreaOf(context), expressionText, tag, descending); return;
    case Command::Kind::SetFilter: setFilter(context, currentAreaOf(context), expressionText); return;
    case Command::Kind::Locate: locate(context, currentAreaOf(context), expressionText); return;
    }
}

// The lock is held for the lookup and the insert but not for the parsing, so a long text does not
// hold up other callers. Two callers may therefore build the same text at once; the later insert
// replaces an equal entry.
Command Command::parse(const QString &text)
{
    CommandCache &cache = commandCache();
    std::shared_ptr<const Impl> impl;
    {
        QMutexLocker lock(&cache.mutex);
        impl = cache.entries.value(text);
    }
    if (!impl) {
        auto built = std::make_shared<Impl>();
        built->text = text;
        try {
            parseInto(*built);
        } catch (const ExprSyntaxError &e) {
            // A refusal is recorded like a success, so bad text is parsed once and then fails from
            // the cache. The position and detail are kept as well, because the syntax error is
            // rebuilt from them below.
            built->errorNumber = e.number();
            built->errorMessage = e.message();
            built->errorPosition = e.position();
            built->errorDetail = e.detail();
        } catch (const XbaseError &e) {
            built->errorNumber = e.number();
            built->errorMessage = e.message();
        }
        impl = built;
        QMutexLocker lock(&cache.mutex);
        // The whole table is dropped once it holds 5000 entries, just before the next insert.
        // Commands already handed out keep their Impl alive through their own shared pointer.
        if (cache.entries.size() >= 5000)
            cache.entries.clear();
        cache.entries.insert(text, impl);
    }
    if (impl->errorNumber) {
        // A fresh exception is thrown on each request, of the same kind as the first: a position
        // means a syntax error, otherwise the number and message are enough.
        if (impl->errorPosition >= 0)
            throw ExprSyntaxError(impl->errorPosition, impl->errorDetail);
        throw XbaseError(impl->errorNumber, impl->errorMessage);
    }
    return Command(impl);
}

void Command::run(EvalContext &context) const
{
    m_impl->run(context);
}

Command::Kind Command::kind() const
{
    return m_impl->kind;
}

const QString &Command::text() const
{
    return m_impl->text;
}

void runCommand(EvalContext &context, const QString &text)
{
    Command::parse(text).run(context);
}

void assignToNamed(EvalContext &context, const QString &target, const Value &value)
{
    ExprParser p(target);
    QString name;
    if (p.peek().isIdent("M") && p.peek(1).kind == Kind::Dot) {
        p.next();
        p.next();
    }
    if (p.peek().kind != Kind::Ident)
        refuse(target);
    name = p.next().text.toUpper();
    if (!p.atEnd())
        refuse(target);
    assignVariable(context, name, value, {});
}

} // namespace remit
