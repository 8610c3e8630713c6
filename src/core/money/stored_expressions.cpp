/*
 * Evaluates conditions and amounts kept as text, and appends a template file to an output file.
 * The two evaluators turn a failed evaluation into a neutral answer, false or zero, and are
 * registered by name so that stored text can call them in turn. The template routine shares no
 * state with them; it works through a cursor in the session and reports file trouble by throwing.
 */
#include "core/money/stored_expressions.h"

#include "core/app/prompter.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>

namespace remit {

bool check_usl(EvalContext &context, const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    try {
        const Value v = evaluateExpression(text, context);
        // The type is tested before the value is taken, so a numeric 1 does not count as true, and
        // neither does a logical null.
        return v.type() == Value::Type::Logical && !v.isNull() && v.logical();
    } catch (...) {
        // A stored condition that cannot be evaluated simply does not hold.
        return false;
    }
}

Value check_sum(EvalContext &context, const QString &text)
{
    try {
        const Value v = evaluateExpression(text, context);
        if (v.isNumeric() && !v.isNull())
            return v;
    } catch (...) {
        // A stored amount that cannot be evaluated counts as nothing.
    }
    // Reached after an error and also for a null or non-numeric result: an expression giving the
    // characters "5" yields 0, not 5.
    return Value(0.0, 0);
}

void registerStoredExpressionProcedures(FunctionRegistry &registry)
{
    // The handlers pass on the context they are called with, so a nested stored text is evaluated
    // in the same one as the text calling it.
    registry.add(QStringLiteral("check_usl"), 1, 1,
                 [](EvalContext &c, const Args &a) { return Value(check_usl(c, a.text(0))); });
    registry.add(QStringLiteral("check_sum"), 1, 1,
                 [](EvalContext &c, const Args &a) { return check_sum(c, a.text(0)); });
}

void pechat(DataSession &session, const Paths &paths, Prompter &prompter, const QString &templateName,
            const QString &output)
{
    SelectGuard keepSelection(session);
    // Asked before the cursor is made. Afterwards the name is in use either way, and a cursor
    // belonging to the caller would be closed on return.
    const bool ownCursor = !session.isUsed(QStringLiteral("frmemo"));
    WorkArea *memo = session.find(QStringLiteral("frmemo"));
    if (ownCursor) {
        memo = &session.createCursor(QStringLiteral("frmemo"), Schema{Field::memo(QStringLiteral("txt"))}, false);
        memo->appendBlank();
    }
    // Closes the cursor on the early return and on the throws below as well. Being declared after
    // keepSelection it is destroyed first, so the selection is restored once the cursor is gone.
    struct CloseOwn {
        DataSession &session;
        bool own;
        ~CloseOwn()
        {
            if (own)
                session.close(QStringLiteral("frmemo"));
        }
    } closeOwn{session, ownCursor};

    // Opened before the template is looked for, which is why a missing template still leaves an
    // empty output file behind. Append mode keeps what earlier calls wrote.
    QFile out(paths.native(output));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File access is denied: %1.").arg(output));

    const QString templatePath = paths.findExisting(templateName);
    if (templatePath.isEmpty()) {
        prompter.waitNotice(QStringLiteral("Форма %1 не описана").arg(templateName));
        return;
    }
    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly))
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File access is denied: %1.").arg(templateName));
    // The bytes go through unchanged; the memo holds their text in the tables' code page.
    const QByteArray bytes = in.readAll();
    memo->replace(QStringLiteral("txt"), Value::memo(CodePage::forNumber(1251).decode(bytes)));
    if (out.write(bytes) != bytes.size())
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("File access is denied: %1.").arg(output));
}

} // namespace remit
