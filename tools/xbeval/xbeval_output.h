#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

// One output line of xbeval for a value: its type letter (X for a null), a tab, and the value:
// texts as they are, dates dd.mm.yyyy, date-times dd.mm.yyyy hh:mm:ss, logicals .T./.F., numbers
// and currency in plain decimal notation with at most 10 decimals and no trailing zeros.
QString xbevalLine(const Value &value);
// The line for an error.
QString xbevalErrorLine(const QString &message);

} // namespace remit
