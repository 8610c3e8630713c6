/*
 * Turns a parsed expression tree into evaluation nodes and supplies the name lookups and casts
 * they rely on. compileTree walks the parsed tree once and copies what it needs, so that tree can
 * be dropped; eval then computes a value and evalObject an object for the context given. An
 * unqualified name is tried as a field, then as a local, then as a variable, and last as the
 * application object. Nodes remember field positions, variables and registry entries between
 * calls, and check them against an address or a stamp before using them again.
 */
#include "platform/xbase/eval/expr_compiler.h"

#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/text_limit.h"
#include "platform/xbase/eval/value_ops.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/limits.h"
#include "platform/xbase/session/query.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/xbase_error.h"

#include <QVarLengthArray>

#include <cmath>

namespace remit {

// Null tells the caller that there is no object here and that eval should be used. Literals, calls
// and operators keep this default, so their results are taken as plain values.
XObjectPtr EvalNode::evalObject(EvalContext &) const
{
    return {};
}

namespace {

using Type = Value::Type;

[[noreturn]] void variableNotFound(const QString &name)
{
    throw XbaseError(XbaseError::VariableNotFound, QStringLiteral("Variable '%1' is not found.").arg(name));
}

[[noreturn]] void notAnObject(const QString &name)
{
    throw XbaseError(XbaseError::NotAnObject, QStringLiteral("%1 is not an object.").arg(name));
}

// Remembers where a field stood in the last layout it was looked up in. A layout is recognised by
// its address, its size and the text storage of its first and last names, so a layout built anew
// at the same address is looked up again.
class FieldCache {
public:
    // A miss is remembered too, as -1, so a name that is not a field does not search the schema
    // again for each row. The name is not part of the check, so one cache must serve one name
    // only.
    int lookup(const Schema &schema, const QString &name) const
    {
        const int count = schema.count();
        const QChar *first = count ? schema.at(0).name.constData() : nullptr;
        const QChar *last = count ? schema.at(count - 1).name.constData() : nullptr;
        if (&schema != m_schema || count != m_count || first != m_first || last != m_last) {
            m_schema = &schema;
            m_count = count;
            m_first = first;
            m_last = last;
            m_index = schema.indexOf(name);
        }
        return m_index;
    }

private:
    mutable const Schema *m_schema = nullptr;
    mutable int m_count = -1;
    mutable const QChar *m_first = nullptr;
    mutable const QChar *m_last = nullptr;
    mutable int m_index = -1;
};

// Remembers the variable a name found while the variables keep their layout, so a name read for
// every row costs no look-up by text. Anything but a plain variable takes the full look-up.
class VariableCache {
public:
    Value value(const EvalContext &context, const QString &key) const
    {
        if (const Variable *var = plain(context, key))
            return var->value;
        return lookupVariable(context, key);
    }

private:
    const Variable *plain(const EvalContext &context, const QString &key) const
    {
        // Locals come before variables and are not covered by the stamp, so their presence turns
        // the shortcut off.
        if (context.locals || !context.vars)
            return nullptr;
        // A new stamp means the stored pointer may no longer be valid, so the variable is found
        // again before it is read. A name not found is kept as null and goes to lookupVariable,
        // which raises the error.
        if (context.vars != m_vars || context.vars->layoutStamp() != m_stamp) {
            m_var = context.vars->find(key);
            m_vars = context.vars;
            m_stamp = context.vars->layoutStamp();
        }
        // Tested on each read and not just when the pointer is stored, so a change in the variable
        // itself is noticed. Objects and arrays go to the full lookup, which has its own rules for
        // them.
        if (!m_var || !m_var->defined || m_var->object || m_var->isArray)
            return nullptr;
        return m_var;
    }

    mutable const Vars *m_vars = nullptr;
    mutable quint64 m_stamp = 0;
    mutable const Variable *m_var = nullptr;
};

class LiteralNode final : public EvalNode {
public:
    LiteralNode(int pos, const Value &value) : EvalNode(pos), m_value(value) {}
    Value eval(EvalContext &) const override { return m_value; }

private:
    Value m_value;
};

// A field of the row being keyed, of the running query or of the area the context reads.
bool readField(const EvalContext &context, const QString &name, const FieldCache &cache, Value *out)
{
    // The row, the query and the area are alternatives, not a chain. When a row is set, a name it
    // lacks is not sought in the area, so a key cannot pick up a field of another record. A false
    // result sends the caller on to the variables.
    if (context.row && context.row->schema) {
        const int i = cache.lookup(*context.row->schema, name);
        // A record shorter than its schema counts as lacking the field instead of being read past
        // its end.
        if (i >= 0 && i < context.row->values->size()) {
            *out = context.row->values->at(i);
            return true;
        }
        return false;
    }
    if (context.queryRow)
        return context.queryRow->tryValue(QString(), name, out);
    if (WorkArea *area = context.currentArea()) {
        const int i = cache.lookup(area->schema(), name);
        if (i >= 0) {
            *out = area->value(i);
            return true;
        }
    }
    return false;
}

class NameNode final : public EvalNode {
public:
    NameNode(int pos, const QString &name) : EvalNode(pos), m_name(name) {}

    Value eval(EvalContext &context) const override
    {
        Value v;
        if (readField(context, m_name, m_cache, &v))
            return v;
        return m_variable.value(context, m_name);
    }

    XObjectPtr evalObject(EvalContext &context) const override
    {
        Value v;
        // The value is read only to learn whether a field has this name. A field hides a variable
        // of the same name, even one that holds an object.
        if (readField(context, m_name, m_cache, &v))
            return {};
        return lookupObject(context, m_name);
    }

private:
    QString m_name;
    FieldCache m_cache;
    VariableCache m_variable;
};

// Skips the fields altogether, so m.total reads the variable even when the current area has a
// field called total.
class MemVarNode final : public EvalNode {
public:
    MemVarNode(int pos, const QString &name) : EvalNode(pos), m_name(name) {}
    Value eval(EvalContext &context) const override { return m_variable.value(context, m_name); }
    XObjectPtr evalObject(EvalContext &context) const override { return lookupObject(context, m_name); }

private:
    QString m_name;
    VariableCache m_variable;
};

// What a.b means is settled at each evaluation. The qualifier is tried as the alias of the keyed
// row, then as a query source, then as an open area, and only then as a variable holding an
// object; aliasOnly shuts off that last step.
class QualifiedNode final : public EvalNode {
public:
    QualifiedNode(int pos, const QString &qualifier, const QString &name, bool aliasOnly)
        : EvalNode(pos), m_qualifier(qualifier), m_name(name), m_aliasOnly(aliasOnly)
    {}

    Value eval(EvalContext &context) const override
    {
        Value v;
        if (readAliasField(context, &v))
            return v;
        if (!m_aliasOnly) {
            if (XObjectPtr object = lookupObjectOrNull(context)) {
                // A property that holds an object has no plain value, so using it as one is an
                // operand mismatch. evalObject is the way to reach it.
                if (object->objectProperty(m_name))
                    operandMismatch();
                return object->property(m_name);
            }
        }
        // An unknown qualifier ends here whether an alias or an object was meant, because
        // lookupObjectOrNull hides its own error.
        throw XbaseError(XbaseError::AliasNotFound, QStringLiteral("Alias '%1' is not found.").arg(m_qualifier));
    }

    XObjectPtr evalObject(EvalContext &context) const override
    {
        // An alias wins over an object of the same name, as it does in eval. Null sends the caller
        // to eval, which reads the field.
        if (m_aliasOnly || context.findArea(m_qualifier) || isRowAlias(context))
            return {};
        if (XObjectPtr object = lookupObjectOrNull(context))
            return object->objectProperty(m_name);
        return {};
    }

private:
    bool isRowAlias(const EvalContext &context) const
    {
        return context.row && context.row->schema && context.row->alias.compare(m_qualifier, Qt::CaseInsensitive) == 0;
    }

    bool readAliasField(const EvalContext &context, Value *out) const
    {
        if (isRowAlias(context)) {
            const int i = m_cache.lookup(*context.row->schema, m_name);
            // Once the alias matches the keyed row, a missing field is an error. Going on to an
            // open area with that alias could read a different record.
            if (i < 0 || i >= context.row->values->size())
                fieldNotFound();
            *out = context.row->values->at(i);
            return true;
        }
        // A query source that does not supply the name does not end the search; the open areas are
        // tried next.
        if (context.queryRow && context.queryRow->tryValue(m_qualifier, m_name, out))
            return true;
        // False means only that the alias is unknown. When the area is open but lacks the field,
        // the error is raised here, so an object of the same name is not tried.
        WorkArea *area = context.findArea(m_qualifier);
        if (!area)
            return false;
        const int i = m_cache.lookup(area->schema(), m_name);
        if (i < 0)
            fieldNotFound();
        *out = area->value(i);
        return true;
    }

    [[noreturn]] void fieldNotFound() const
    {
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1.%2' is not found.").arg(m_qualifier, m_name));
    }

    XObjectPtr lookupObjectOrNull(const EvalContext &context) const
    {
        // lookupObject throws for an unknown name, but here that is just one meaning that did not
        // fit, so it becomes null and the caller decides.
        try {
            return lookupObject(context, m_qualifier);
        } catch (const XbaseError &) {
            return {};
        }
    }

    QString m_qualifier;
    QString m_name;
    bool m_aliasOnly;
    FieldCache m_cache;
};

// Longer chains nest: for a.b.c the base is asked for an object, and its evalObject hands on the
// one held in b. Only the last step is read as a value, and it is refused if it holds an object.
class MemberNode final : public EvalNode {
public:
    MemberNode(int pos, EvalNodePtr base, const QString &name) : EvalNode(pos), m_base(std::move(base)), m_name(name) {}

    Value eval(EvalContext &context) const override
    {
        XObjectPtr object = m_base->evalObject(context);
        if (!object)
            notAnObject(QStringLiteral("The owner of %1").arg(m_name));
        if (object->objectProperty(m_name))
            operandMismatch();
        return object->property(m_name);
    }

    XObjectPtr evalObject(EvalContext &context) const override
    {
        XObjectPtr object = m_base->evalObject(context);
        if (!object)
            notAnObject(QStringLiteral("The owner of %1").arg(m_name));
        return object->objectProperty(m_name);
    }

private:
    EvalNodePtr m_base;
    QString m_name;
};

using ValueBuffer = QVarLengthArray<Value, 8>;

void evalAll(const std::vector<EvalNodePtr> &nodes, EvalContext &context, ValueBuffer &out)
{
    // Up to eight values fit in the buffer itself, so calls with few arguments need no heap memory
    // for it.
    out.reserve(qsizetype(nodes.size()));
    for (const EvalNodePtr &n : nodes)
        out.append(n->eval(context));
}

int subscript(const Value &v)
{
    if (!v.isNumeric() || v.isNull())
        throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("Invalid subscript reference."));
    const double n = v.number();
    // The range is tested before the fraction is cut, so 0.9 is refused instead of becoming 0, and
    // a number above the limit does not reach the conversion. A subscript of 2.7 gives 2.
    if (n < 1 || n > limits::MaxSubscript)
        throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("Invalid subscript reference."));
    return int(n);
}

Value arrayElement(const EvalContext &context, const QString &name, const ValueBuffer &indexes)
{
    if (!context.vars)
        variableNotFound(name);
    if (indexes.size() > 2)
        throw XbaseError(XbaseError::InvalidSubscript, QStringLiteral("Invalid subscript reference."));
    const int row = subscript(indexes[0]);
    // Column 0 marks a reference with a single subscript, since a given one is at least 1.
    const int column = indexes.size() > 1 ? subscript(indexes[1]) : 0;
    return context.vars->element(name, row, column);
}

// The form name(args) can be an array element or a function call, and the choice is made at each
// evaluation because arrays can come and go. An array hides a function of the same name.
class CallNode final : public EvalNode {
public:
    CallNode(int pos, const QString &name, std::vector<EvalNodePtr> args)
        : EvalNode(pos), m_name(name), m_args(std::move(args))
    {}

    Value eval(EvalContext &context) const override
    {
        ValueBuffer values;
        // hasArrays is asked first, so that the search by name is skipped when there are no
        // arrays.
        if (context.vars && context.vars->hasArrays() && context.vars->isArray(m_name)) {
            evalAll(m_args, context, values);
            return arrayElement(context, m_name, values);
        }
        // Resolved before the arguments are evaluated, so an unknown name or a wrong count fails
        // without running the calls inside them.
        const FunctionRegistry::Entry &entry = resolve(context);
        evalAll(m_args, context, values);
        // A nonzero nullResult is the type of null to return as soon as one argument is null,
        // without calling the function. Zero leaves nulls for the function to handle. The
        // arguments have all been evaluated by then in both cases.
        if (entry.nullResult) {
            for (const Value &v : values) {
                if (v.isNull())
                    return Value::null(Type(entry.nullResult));
            }
        }
        Value result = entry.function(context, Args(values.constData(), int(values.size()), entry.name));
        // Builders that grow their argument by a bounded amount (case mapping, joining two
        // arguments) are measured here, so nesting them cannot double a text again and again.
        if (result.isText())
            requireTextLength(result.text().size());
        return result;
    }

private:
    const FunctionRegistry::Entry &resolve(const EvalContext &context) const
    {
        const FunctionRegistry &registry = context.registry();
        // The number of arguments is fixed once the node is built, so name and count need checking
        // only once for a given registry and stamp. A changed stamp forces a new search, because
        // m_entry points at an entry the registry owns.
        if (m_registry != &registry || m_stamp != registry.stamp()) {
            const FunctionRegistry::Entry *entry = registry.find(m_name);
            if (!entry)
                throw XbaseError(XbaseError::UnknownFunction,
                                 QStringLiteral("File '%1.prg' does not exist.").arg(m_name.toLower()));
            const int n = int(m_args.size());
            if (n < entry->minArgs)
                throw XbaseError(XbaseError::TooFewArguments,
                                 QStringLiteral("Too few arguments: %1().").arg(entry->name));
            if (entry->maxArgs >= 0 && n > entry->maxArgs)
                throw XbaseError(XbaseError::TooManyArguments,
                                 QStringLiteral("Too many arguments: %1().").arg(entry->name));
            // Stored only after the checks have passed, so a call that failed is checked again
            // next time and does not use a stale entry.
            m_registry = &registry;
            m_stamp = registry.stamp();
            m_entry = entry;
        }
        return *m_entry;
    }

    QString m_name;
    std::vector<EvalNodePtr> m_args;
    mutable const FunctionRegistry *m_registry = nullptr;
    mutable quint64 m_stamp = 0;
    mutable const FunctionRegistry::Entry *m_entry = nullptr;
};

// The owner is evaluated before the arguments, so a missing object throws before their calls run.
// The number of arguments is not checked here; they are passed to callMethod as they are.
class MethodCallNode final : public EvalNode {
public:
    MethodCallNode(int pos, EvalNodePtr base, const QString &name, std::vector<EvalNodePtr> args)
        : EvalNode(pos), m_base(std::move(base)), m_name(name), m_args(std::move(args))
    {}

    Value eval(EvalContext &context) const override
    {
        XObjectPtr object = m_base->evalObject(context);
        if (!object)
            notAnObject(QStringLiteral("The owner of %1()").arg(m_name));
        QList<Value> values;
        values.reserve(qsizetype(m_args.size()));
        for (const EvalNodePtr &n : m_args)
            values.append(n->eval(context));
        return object->callMethod(m_name, context, values);
    }

private:
    EvalNodePtr m_base;
    QString m_name;
    std::vector<EvalNodePtr> m_args;
};

// Square brackets can only mean an array, so unlike CallNode this node does not turn to the
// function registry.
class SubscriptNode final : public EvalNode {
public:
    SubscriptNode(int pos, const QString &name, std::vector<EvalNodePtr> args)
        : EvalNode(pos), m_name(name), m_args(std::move(args))
    {}

    Value eval(EvalContext &context) const override
    {
        ValueBuffer values;
        evalAll(m_args, context, values);
        return arrayElement(context, m_name, values);
    }

private:
    QString m_name;
    std::vector<EvalNodePtr> m_args;
};

class UnaryNode final : public EvalNode {
public:
    UnaryNode(int pos, ExprOp op, EvalNodePtr operand) : EvalNode(pos), m_op(op), m_operand(std::move(operand)) {}
    Value eval(EvalContext &context) const override { return applyUnary(m_op, m_operand->eval(context)); }

private:
    ExprOp m_op;
    EvalNodePtr m_operand;
};

class BinaryNode final : public EvalNode {
public:
    BinaryNode(int pos, ExprOp op, EvalNodePtr left, EvalNodePtr right)
        : EvalNode(pos), m_op(op), m_left(std::move(left)), m_right(std::move(right))
    {}

    Value eval(EvalContext &context) const override
    {
        // The left side gets its own statement because C++ does not fix the order in which
        // function arguments are evaluated, and calls in the operands may have side effects.
        const Value l = m_left->eval(context);
        return applyBinary(m_op, l, m_right->eval(context), context);
    }

private:
    ExprOp m_op;
    EvalNodePtr m_left;
    EvalNodePtr m_right;
};

void requireLogical(const Value &v)
{
    if (v.type() != Type::Logical)
        operandMismatch();
}

// AND and OR stop as soon as the result is known; a null is "unknown" in between.
class AndNode final : public EvalNode {
public:
    AndNode(int pos, EvalNodePtr left, EvalNodePtr right)
        : EvalNode(pos), m_left(std::move(left)), m_right(std::move(right))
    {}

    Value eval(EvalContext &context) const override
    {
        const Value l = m_left->eval(context);
        requireLogical(l);
        // Only a known false settles the result early. A null on the left still needs the right
        // side: null AND false is false, null AND true is null. A right side that is skipped is
        // not checked for its type either.
        if (!l.isNull() && !l.logical())
            return Value(false);
        const Value r = m_right->eval(context);
        requireLogical(r);
        if (!r.isNull() && !r.logical())
            return Value(false);
        if (l.isNull() || r.isNull())
            return Value::null(Type::Logical);
        return Value(true);
    }

private:
    EvalNodePtr m_left;
    EvalNodePtr m_right;
};

class OrNode final : public EvalNode {
public:
    OrNode(int pos, EvalNodePtr left, EvalNodePtr right)
        : EvalNode(pos), m_left(std::move(left)), m_right(std::move(right))
    {}

    Value eval(EvalContext &context) const override
    {
        const Value l = m_left->eval(context);
        requireLogical(l);
        // The mirror of AND: only a known true stops early. After a null on the left, a true on
        // the right gives true and a false gives null.
        if (!l.isNull() && l.logical())
            return Value(true);
        const Value r = m_right->eval(context);
        requireLogical(r);
        if (!r.isNull() && r.logical())
            return Value(true);
        if (l.isNull() || r.isNull())
            return Value::null(Type::Logical);
        return Value(false);
    }

private:
    EvalNodePtr m_left;
    EvalNodePtr m_right;
};

// A logical null counts as not holding, so IIF then takes its third argument and ICASE moves to
// the next pair. A value of another type is an error that names the function.
bool conditionHolds(const Value &v, const char *function)
{
    if (v.type() != Type::Logical)
        throw XbaseError(
            XbaseError::InvalidArgument,
            QStringLiteral("Function argument value, type, or count is invalid: %1().").arg(QLatin1String(function)));
    return !v.isNull() && v.logical();
}

// IIF and ICASE evaluate only the branch they take.
class IifNode final : public EvalNode {
public:
    IifNode(int pos, std::vector<EvalNodePtr> args) : EvalNode(pos), m_args(std::move(args)) {}

    Value eval(EvalContext &context) const override
    {
        // compileCall has made sure that there are exactly three arguments, so the indexes are in
        // range.
        return conditionHolds(m_args[0]->eval(context), "IIF") ? m_args[1]->eval(context) : m_args[2]->eval(context);
    }

private:
    std::vector<EvalNodePtr> m_args;
};

class IcaseNode final : public EvalNode {
public:
    IcaseNode(int pos, std::vector<EvalNodePtr> args) : EvalNode(pos), m_args(std::move(args)) {}

    Value eval(EvalContext &context) const override
    {
        size_t i = 0;
        // Walks the condition and result pairs. With five arguments i goes 0, 2, 4 and stops at 4,
        // the index of the default. With four it also stops at 4, which is past the end, so the
        // result is a logical null.
        for (; i + 1 < m_args.size(); i += 2) {
            if (conditionHolds(m_args[i]->eval(context), "ICASE"))
                return m_args[i + 1]->eval(context);
        }
        return i < m_args.size() ? m_args[i]->eval(context) : Value::null(Type::Logical);
    }

private:
    std::vector<EvalNodePtr> m_args;
};

// VARTYPE() also tells objects ("O") and nulls ("X", or the null's own type when asked).
class VarTypeNode final : public EvalNode {
public:
    VarTypeNode(int pos, std::vector<EvalNodePtr> args) : EvalNode(pos), m_args(std::move(args)) {}

    Value eval(EvalContext &context) const override
    {
        bool nullType = false;
        if (m_args.size() > 1) {
            const Value flag = m_args[1]->eval(context);
            nullType = conditionHolds(flag, "VARTYPE");
        }
        // Asked before eval, which would throw for a variable that holds an object. A name that is
        // not defined still throws here instead of giving a letter.
        if (m_args[0]->evalObject(context))
            return Value(QStringLiteral("O"));
        const Value v = m_args[0]->eval(context);
        if (v.isNull() && !nullType)
            return Value(QStringLiteral("X"));
        char letter = v.typeLetter();
        if (letter == 'W')
            letter = 'Q';
        return Value(QString(QChar::fromLatin1(letter)));
    }

private:
    std::vector<EvalNodePtr> m_args;
};

class CastNode final : public EvalNode {
public:
    CastNode(int pos, EvalNodePtr operand, const CastSpec &castTo)
        : EvalNode(pos), m_operand(std::move(operand)), m_spec(castTo)
    {}
    Value eval(EvalContext &context) const override { return castValue(m_operand->eval(context), m_spec, context); }

private:
    EvalNodePtr m_operand;
    CastSpec m_spec;
};

std::vector<EvalNodePtr> compileAll(const ExprNode &node, size_t from = 0)
{
    std::vector<EvalNodePtr> out;
    // A method call keeps its owner in child 0, so its arguments start at 1. The min stops the
    // unsigned subtraction from wrapping round when from is larger than the number of children.
    out.reserve(node.children.size() - std::min(from, node.children.size()));
    for (size_t i = from; i < node.children.size(); ++i)
        out.push_back(compileTree(*node.children[i]));
    return out;
}

[[noreturn]] void argumentCount(const ExprNode &node, bool tooFew)
{
    if (tooFew)
        throw XbaseError(XbaseError::TooFewArguments, QStringLiteral("Too few arguments: %1().").arg(node.name));
    throw XbaseError(XbaseError::TooManyArguments, QStringLiteral("Too many arguments: %1().").arg(node.name));
}

// These three need nodes of their own because CallNode evaluates every argument first, and only as
// a value. Their counts are checked while compiling; for other functions that waits until
// CallNode::resolve, when a registry is known. The names are compared exactly, so the tree must
// carry them in upper case.
EvalNodePtr compileCall(const ExprNode &node)
{
    const size_t n = node.children.size();
    if (node.name == QLatin1String("IIF")) {
        if (n != 3)
            argumentCount(node, n < 3);
        return std::make_unique<IifNode>(node.pos, compileAll(node));
    }
    if (node.name == QLatin1String("ICASE")) {
        if (n < 2)
            argumentCount(node, true);
        return std::make_unique<IcaseNode>(node.pos, compileAll(node));
    }
    if (node.name == QLatin1String("VARTYPE")) {
        if (n < 1 || n > 2)
            argumentCount(node, n < 1);
        return std::make_unique<VarTypeNode>(node.pos, compileAll(node));
    }
    return std::make_unique<CallNode>(node.pos, node.name, compileAll(node));
}

} // namespace

// Searches the locals, then the variables, then the application object. An array read by its bare
// name gives its first element, or false when it has none, while a variable holding an object
// cannot be read as a value.
Value lookupVariable(const EvalContext &context, const QString &key)
{
    if (context.locals) {
        if (const Value *v = context.locals->find(key))
            return *v;
    }
    if (context.vars) {
        if (const Variable *var = context.vars->find(key)) {
            if (var->object)
                operandMismatch();
            if (var->isArray)
                return var->elements.isEmpty() ? Value(false) : var->elements.first();
            return var->value;
        }
    }
    // The application object has no plain value, so reading it is a mismatch and not an unknown
    // name. As this comes last, a variable called OAPP hides it.
    if (context.app && key == QLatin1String("OAPP"))
        operandMismatch();
    variableNotFound(key);
}

// Null and an exception mean different things here. Null says the name exists but holds no object,
// so the caller reads it as a value; the exception says the name was not found at all. A local
// gives null because its slot holds a plain value.
XObjectPtr lookupObject(const EvalContext &context, const QString &key)
{
    if (context.locals && context.locals->find(key))
        return {};
    if (context.vars) {
        if (const Variable *var = context.vars->find(key))
            return var->object;
    }
    if (context.app && key == QLatin1String("OAPP"))
        return context.app;
    variableNotFound(key);
}

[[noreturn]] static void mismatch()
{
    throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("Data type mismatch."));
}

Value castValue(const Value &value, const CastSpec &castTo, const EvalContext &context)
{
    Type target;
    switch (castTo.type) {
    case 'C': target = Type::Char; break;
    case 'M': target = Type::Memo; break;
    case 'N':
    case 'I': target = Type::Number; break;
    case 'Y': target = Type::Currency; break;
    case 'D': target = Type::Date; break;
    case 'T': target = Type::DateTime; break;
    default: target = Type::Logical; break;
    }
    // Null is settled before any conversion. A nullable cast keeps it but gives it the target's
    // type, which is why the target is worked out first.
    if (value.isNull()) {
        if (!castTo.nullable)
            throw XbaseError(XbaseError::NullNotAllowed, QStringLiteral("Field does not accept null values."));
        return Value::null(target);
    }
    switch (target) {
    case Type::Char:
    case Type::Memo: {
        QString text = value.isText() ? value.text() : defaultText(value);
        if (value.type() == Type::Logical)
            text = value.logical() ? QStringLiteral("T") : QStringLiteral("F");
        // The width counts for C only. The last argument of leftJustified allows cutting, so "abc"
        // becomes "abc" with two blanks at width 5 and "ab" at width 2.
        if (castTo.type == 'C' && castTo.width > 0)
            text = text.leftJustified(castTo.width, u' ', true);
        return target == Type::Memo ? Value::memo(text) : Value(text);
    }
    case Type::Number: {
        double n;
        int decimals = -1;
        if (value.isNumeric())
            n = value.number();
        else if (value.isText())
            n = leadingNumber(value.text(), &decimals);
        else if (value.type() == Type::Logical)
            n = value.logical() ? 1 : 0;
        else
            mismatch();
        if (castTo.type == 'I') {
            // The limit applies to the number before its fraction is cut, and equally on both
            // sides of zero, so -2147483648 is refused too. Within it 2.9 gives 2 and -2.9 gives
            // -2.
            if (std::fabs(n) > 2147483647.0)
                throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
            return Value(std::trunc(n), 0);
        }
        if (castTo.decimals >= 0)
            return Value(roundHalfAway(n, castTo.decimals), castTo.decimals);
        // A width without decimals means a whole number, rounded with halves away from zero: 2.5
        // gives 3 and -2.5 gives -3.
        if (castTo.width >= 0)
            return Value(std::round(n), 0);
        // With neither width nor decimals, a number read from text shows at least as many decimals
        // as the settings ask for. With 2 in the settings, text reporting 1 gets 2 and text
        // reporting 4 keeps 4. Other values keep their own count.
        return Value(n, decimals >= 0 ? std::max(decimals, context.effectiveSettings().decimals) : value.decimals());
    }
    case Type::Currency:
        if (value.isNumeric())
            return Value::currencyFromDouble(value.number());
        if (value.isText())
            return Value::currencyFromDouble(leadingNumber(value.text()));
        mismatch();
    case Type::Date:
        if (value.type() == Type::Date || value.type() == Type::DateTime)
            return Value(value.date());
        if (value.isText())
            return Value(parseDate(value.text()));
        mismatch();
    case Type::DateTime:
        if (value.type() == Type::Date || value.type() == Type::DateTime)
            return Value(value.dateTime());
        if (value.isText())
            return Value(parseDateTime(value.text()));
        mismatch();
    // The logical target. Numbers convert by being nonzero, but text is not interpreted, so
    // casting the text "T" is a mismatch.
    default:
        if (value.type() == Type::Logical)
            return value;
        if (value.isNumeric())
            return Value(value.number() != 0);
        mismatch();
    }
}

// Compiles children before their parent and relies on the layout of the parsed tree: the owner is
// child 0 of a Member or MethodCall, and the operands of a Binary are children 0 and 1.
EvalNodePtr compileTree(const ExprNode &node)
{
    using K = ExprNode::Kind;
    switch (node.kind) {
    case K::Literal: return std::make_unique<LiteralNode>(node.pos, node.literal);
    case K::Name: return std::make_unique<NameNode>(node.pos, node.name);
    case K::MemVar: return std::make_unique<MemVarNode>(node.pos, node.name);
    case K::Qualified: return std::make_unique<QualifiedNode>(node.pos, node.qualifier, node.name, node.aliasOnly);
    case K::Member: return std::make_unique<MemberNode>(node.pos, compileTree(*node.children[0]), node.name);
    case K::Call: return compileCall(node);
    case K::MethodCall:
        return std::make_unique<MethodCallNode>(node.pos, compileTree(*node.children[0]), node.name,
                                                compileAll(node, 1));
    case K::Subscript: return std::make_unique<SubscriptNode>(node.pos, node.name, compileAll(node));
    case K::Unary: return std::make_unique<UnaryNode>(node.pos, node.op, compileTree(*node.children[0]));
    case K::Binary: {
        EvalNodePtr left = compileTree(*node.children[0]);
        EvalNodePtr right = compileTree(*node.children[1]);
        // AND and OR need their own nodes because BinaryNode evaluates both sides before it
        // applies the operator.
        if (node.op == ExprOp::And)
            return std::make_unique<AndNode>(node.pos, std::move(left), std::move(right));
        if (node.op == ExprOp::Or)
            return std::make_unique<OrNode>(node.pos, std::move(left), std::move(right));
        return std::make_unique<BinaryNode>(node.pos, node.op, std::move(left), std::move(right));
    }
    case K::Cast: return std::make_unique<CastNode>(node.pos, compileTree(*node.children[0]), node.cast);
    }
    return std::make_unique<LiteralNode>(node.pos, Value());
}

} // namespace remit
