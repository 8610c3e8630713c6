#pragma once

// Helpers shared by the functions_*.cpp files that define the built-in functions.

#include "platform/xbase/eval/builtin_functions.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/session/session_settings.h"
#include "platform/xbase/xbase_error.h"

#include <QString>

namespace remit::fn {

inline Value whole(qint64 n)
{
    return Value(double(n), 0);
}

// A numeric function's result: at least the session's decimals, as the platform shows them.
inline Value computed(const EvalContext &context, double v)
{
    return Value(v, context.effectiveSettings().decimals);
}

// Texts of code page 1251: the character a byte stands for, and the byte of a character (63, "?",
// for characters the code page lacks).
QChar charOfByte(int byte);
int byteOfChar(QChar c);

} // namespace remit::fn
