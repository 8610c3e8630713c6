#include "platform/xbase/eval/expression.h"

#include "platform/xbase/eval/expr_compiler.h"
#include "platform/xbase/eval/expr_parser.h"
#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/limits.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace remit {

struct Expression::Compiled {
    QString text;
    EvalNodePtr root;
    // A text that does not compile keeps its error, so it is not read again on every call.
    int errorNumber = 0;
    QString errorMessage;
    int errorPosition = -1;
    QString errorDetail;

    [[noreturn]] void rethrow() const
    {
        if (errorPosition >= 0)
            throw ExprSyntaxError(errorPosition, errorDetail);
        throw XbaseError(errorNumber, errorMessage);
    }
};

namespace {

struct Cache {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const Expression::Compiled>> entries;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// A bound on memory: stored texts are few, but texts built at run time (a filter typed into a grid)
// are many; past the bound the cache starts afresh.

std::shared_ptr<const Expression::Compiled> build(const QString &text)
{
    auto compiled = std::make_shared<Expression::Compiled>();
    compiled->text = text;
    try {
        compiled->root = compileTree(*parseExpressionText(text));
    } catch (const ExprSyntaxError &e) {
        compiled->errorNumber = e.number();
        compiled->errorMessage = e.message();
        compiled->errorPosition = e.position();
        compiled->errorDetail = e.detail();
    } catch (const XbaseError &e) {
        compiled->errorNumber = e.number();
        compiled->errorMessage = e.message();
    }
    return compiled;
}

} // namespace

Expression Expression::compile(const QString &text)
{
    Cache &c = cache();
    std::shared_ptr<const Compiled> compiled;
    {
        QMutexLocker lock(&c.mutex);
        compiled = c.entries.value(text);
    }
    if (!compiled) {
        compiled = build(text);
        QMutexLocker lock(&c.mutex);
        if (c.entries.size() >= limits::MaxCompiledTexts)
            c.entries.clear();
        c.entries.insert(text, compiled);
    }
    if (!compiled->root)
        compiled->rethrow();
    return Expression(compiled);
}

Value Expression::evaluate(EvalContext &context) const
{
    return m_compiled->root->eval(context);
}

std::shared_ptr<XObject> Expression::evaluateObject(EvalContext &context) const
{
    return m_compiled->root->evalObject(context);
}

const QString &Expression::text() const
{
    return m_compiled->text;
}

void Expression::clearCache()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.entries.clear();
}

int Expression::cacheSize()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    return int(c.entries.size());
}

Value evaluateExpression(const QString &text, EvalContext &context)
{
    return Expression::compile(text).evaluate(context);
}

} // namespace remit
