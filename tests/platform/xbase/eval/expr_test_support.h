#pragma once

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/xbase_error.h"

#include <QString>

namespace remit::test {

// The outcome of an expression as one comparable text: "N:18.5184", "X:.NULL." for a null, or
// "E<number>" for an error.
inline QString outcome(const QString &text, EvalContext &context)
{
    try {
        const Value v = evaluateExpression(text, context);
        const QString letter = v.isNull() ? QStringLiteral("X") : QString(QChar::fromLatin1(v.typeLetter()));
        return letter + u':' + plainValueText(v);
    } catch (const XbaseError &e) {
        return QStringLiteral("E%1").arg(e.number());
    }
}

} // namespace remit::test
