#pragma once

#include "platform/xbase/limits.h"
#include "platform/xbase/xbase_error.h"

#include <QtGlobal>

namespace remit {

// Stored expressions come from shared tables and from other installations' packages, so no text
// the evaluator builds may pass limits::MaxTextLength. A builder whose result can outgrow its
// arguments (padding, replacing, joining) asks here before it allocates.
[[noreturn]] inline void textTooLong()
{
    throw XbaseError(XbaseError::StringTooLong, QStringLiteral("String is too long to fit."));
}

inline void requireTextLength(qint64 length)
{
    if (length > limits::MaxTextLength)
        textTooLong();
}

} // namespace remit
