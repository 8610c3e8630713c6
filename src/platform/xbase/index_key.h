#pragma once

#include "platform/xbase/value.h"

#include <QByteArray>

namespace remit {

// Index keys are byte strings that sort the way the values do: text as its code-page bytes (so
// Cyrillic sorts by its 1251 codes, as the platform's indexes did), numbers, dates, date-times and
// currency as order-preserving 8-byte numbers, logicals as F < T. A null sorts before every value.
// A text key that is a prefix of another finds it in a seek, as an inexact seek does.
QByteArray encodeKey(const Value &value, const char *codec = "windows-1251");
// Several values of a compound key, one after the other.
QByteArray encodeKeyParts(const QList<Value> &parts, const char *codec = "windows-1251");

} // namespace remit
