#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

// How a text box shows a value, and how its text turns back into a value of the same type: dates
// dd.mm.yyyy (an empty date as blank), numbers with their decimals, logicals .T./.F.; texts as they
// are, without the blanks that pad a field.
QString controlText(const Value &value);
Value valueFromControlText(const QString &text, const Value &like);

} // namespace remit
