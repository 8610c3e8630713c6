#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

struct SessionSettings;

// TRANSFORM() with a picture: function codes after "@" (! upper case, B left-aligned, I centred,
// J right-aligned, L leading zeros, R literals inserted, T trimmed, Z blank when zero, ( negative
// numbers in parentheses), then a template. Numbers fill 9 and # positions, "." and "," show the
// session's decimal point and thousands separator, and a number too wide for the template shows
// asterisks. Texts fill X 9 A N positions as they are and ! positions in upper case.
// An empty picture gives the default text of the value.
QString formatPicture(const Value &value, const QString &picture, const SessionSettings &settings);

} // namespace remit
