#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/value.h"

#include <QString>

#include <memory>

namespace remit {

// Pasted text: a command that stored text makes (a menu bar's command, a rule's command, the
// assignment of a fee result), read by a closed grammar and run against a context. Only these
// forms are accepted; anything else is refused with CommandNotAllowed before any part of it runs:
//
//   name = expr            m.name = expr           name[i] = expr          object.property = expr
//   STORE expr TO name [, name ...]
//   = expr                 (evaluated for what its calls do, the value dropped)
//   procedure(args)        object.method(args)     object.method
//   DO procedure [WITH args]
//   INDEX ON key TAG name [ASCENDING | DESCENDING]   (on the current area)
//   SET FILTER TO [condition]                        (on the current area)
//   LOCATE FOR condition                             (on the current area)
//
// An assignment goes to the procedure's local of that name when the context carries locals,
// else to the visible variable, else it creates a private of the innermost frame.
class Command {
public:
    enum class Kind { Assign, Store, Evaluate, Call, IndexOn, SetFilter, Locate };

    // Reads (or takes from the cache) the command; throws ExprSyntaxError or CommandNotAllowed.
    static Command parse(const QString &text);
    void run(EvalContext &context) const;
    Kind kind() const;
    const QString &text() const;

    struct Impl;

private:
    explicit Command(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

// Reads and runs a command in one call.
void runCommand(EvalContext &context, const QString &text);

// Assigns a value to the variable a stored text names (the target of a fee kind): the text must be
// a variable name, optionally with the m. prefix, and nothing else. Throws CommandNotAllowed.
void assignToNamed(EvalContext &context, const QString &target, const Value &value);

} // namespace remit
