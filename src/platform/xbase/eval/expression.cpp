#include "platform/xbase/eval/expression.h"

#include "platform/xbase/eval/expr_compiler.h"
#include "platform/xbase/eval/expr_parser.h"
#include "platform/xbase/eval/expr_syntax_error.h"
#include "platform/xbase/limits.h"

#include <QHash>
#include <QMutex>

#include <list>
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

// Stored texts are few, but texts built at run time (a filter typed into a grid) are many: past
// the bound the text used longest ago goes, so the stored ones, used all the time, stay.
struct Cache {
    using Entry = std::pair<QString, std::shared_ptr<const Expression::Compiled>>;
    QMutex mutex;
    std::list<Entry> recent; // most recently used first
    QHash<QString, std::list<Entry>::iterator> entries;

    std::shared_ptr<const Expression::Compiled> find(const QString &text)
    {
        const auto it = entries.constFind(text);
        if (it == entries.cend())
            return {};
        recent.splice(recent.begin(), recent, *it);
        return (*it)->second;
    }
    // Gives back what it drops, for the caller to destroy once the lock is free.
    std::list<Entry> insert(const QString &text, std::shared_ptr<const Expression::Compiled> compiled)
    {
        std::list<Entry> dropped;
        recent.emplace_front(text, std::move(compiled));
        const qsizetype before = entries.size();
        auto &slot = entries[text];
        if (entries.size() == before) // another thread compiled the same text meanwhile
            dropped.splice(dropped.end(), recent, slot);
        slot = recent.begin();
        while (entries.size() > limits::MaxCompiledTexts) {
            entries.remove(recent.back().first);
            dropped.splice(dropped.end(), recent, std::prev(recent.end()));
        }
        return dropped;
    }
    void clear()
    {
        entries.clear();
        recent.clear();
    }
};

Cache &cache()
{
    static Cache c;
    return c;
}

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
        compiled = c.find(text);
    }
    if (!compiled) {
        compiled = build(text);
        std::list<Cache::Entry> dropped;
        QMutexLocker lock(&c.mutex);
        dropped = c.insert(text, compiled);
        lock.unlock();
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
    Cache dropped;
    {
        QMutexLocker lock(&c.mutex);
        std::swap(dropped.recent, c.recent);
        std::swap(dropped.entries, c.entries);
    }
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
