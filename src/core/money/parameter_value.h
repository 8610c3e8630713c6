#pragma once

#include "platform/xbase/value.h"

#include <QString>

#include <functional>

namespace remit {

// Evaluates the text of a stored expression (errors propagate).
using ExpressionEvaluator = std::function<Value(const QString &)>;

// A parameter's stored text turned into a value by its type letter (compared exactly, upper case):
// "N" and "Y" the number the text begins with, "D" a date dd.mm.yyyy (else the empty date), "L"
// false for a blank text and otherwise the text evaluated as an expression, any other letter the
// text itself.
Value DeTrans(const QString &text, const QString &typeLetter, const ExpressionEvaluator &evaluate);

} // namespace remit
