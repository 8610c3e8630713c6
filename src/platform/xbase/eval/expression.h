#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/value.h"

#include <QString>

#include <memory>

namespace remit {

class EvalNode;

// A compiled xBase expression: the text read once into a syntax tree and then into an evaluable
// tree, kept in a cache by its text, so the stored expressions that run for every transfer or row
// are read only the first time. Copies share the compiled form.
class Expression {
public:
    // Compiles the text, or takes it from the cache. Throws ExprSyntaxError (with the position)
    // for text that is not an expression; a text that failed once fails the same way again.
    static Expression compile(const QString &text);

    Value evaluate(EvalContext &context) const;
    // What the expression stands for when it is an object (a variable holding one, a property), or
    // null when it is a value.
    std::shared_ptr<class XObject> evaluateObject(EvalContext &context) const;

    const QString &text() const;

    // Drops every cached compilation (for tests and for the benchmark of the first compile).
    static void clearCache();
    static int cacheSize();

    struct Compiled;

private:
    explicit Expression(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}
    std::shared_ptr<const Compiled> m_compiled;
};

// Compiles (cached) and evaluates in one call.
Value evaluateExpression(const QString &text, EvalContext &context);

} // namespace remit
