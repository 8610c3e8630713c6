#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expr_node.h"
#include "platform/xbase/value.h"

#include <memory>

namespace remit {

// One node of the evaluable form of an expression: the syntax tree with operators, names and calls
// resolved into objects that evaluate themselves. Nodes keep small caches (a field's index, a
// function's entry), so a compiled expression is used from one thread at a time.
class EvalNode {
public:
    explicit EvalNode(int pos) : m_pos(pos) {}
    virtual ~EvalNode() = default;
    EvalNode(const EvalNode &) = delete;
    EvalNode &operator=(const EvalNode &) = delete;

    virtual Value eval(EvalContext &context) const = 0;
    // The object the node stands for (a variable or property holding one), or null for a value.
    virtual XObjectPtr evalObject(EvalContext &context) const;
    int pos() const { return m_pos; }

private:
    int m_pos;
};

using EvalNodePtr = std::unique_ptr<EvalNode>;

// The evaluable form of a syntax tree.
EvalNodePtr compileTree(const ExprNode &node);

// A variable as pasted text and stored expressions see it: the procedure's locals (pasted text
// only), then the private and public variables, then the application object `oapp`. Throws
// VariableNotFound. `key` is upper-cased.
Value lookupVariable(const EvalContext &context, const QString &key);
XObjectPtr lookupObject(const EvalContext &context, const QString &key);

// The platform's CAST conversion.
Value castValue(const Value &value, const CastSpec &castTo, const EvalContext &context);

} // namespace remit
