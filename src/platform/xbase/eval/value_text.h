#pragma once

#include "platform/xbase/value.h"

#include <QString>
#include <QStringView>

namespace remit {

struct SessionSettings;

// The platform's conversions between values and text, with the window settings' fixed formats:
// dates dd.mm.yyyy, a 24-hour clock, "." as the decimal point.

// dd.mm.yyyy; the empty date as "  .  .    ".
QString dateText(const QDate &date);
// dd.mm.yyyy hh:mm:ss; the empty date-time as "  .  .       :  :  ".
QString dateTimeText(const QDateTime &dateTime);
// yyyymmdd; the empty date as eight blanks.
QString dateKeyText(const QDate &date);

// Reads day.month.year (points, slashes or dashes between; one or two digits for day and month).
// A two-digit year is in this century. Blank text or text that is no valid date gives the empty
// date. Text after the date is ignored.
QDate parseDate(QStringView text);
// The same, with an optional time hh:mm[:ss] after the date.
QDateTime parseDateTime(QStringView text);

// How many decimals a number shows: its hint, else none for a whole number, else as many as its
// shortest exact text needs (at most 10).
int effectiveDecimals(const Value &number);

// A number in plain decimal notation: at most `maxDecimals` decimals (rounded half away from zero),
// no trailing zeros, no exponent, "-" only when the rounded value is not zero.
QString plainNumber(double value, int maxDecimals = 10);
// A number with exactly `decimals` decimals, rounded half away from zero, no blanks.
QString fixedNumber(double value, int decimals);
// STR(): right-aligned in `width`; decimals dropped as far as needed to fit; then scientific
// notation; asterisks when nothing fits.
QString strNumber(double value, int width = 10, int decimals = 0);
// The number a text begins with (blanks skipped, a sign, digits, a point, an exponent); 0 when it
// begins with none. `*decimals` receives the count of digits after the point.
double leadingNumber(QStringView text, int *decimals = nullptr);

// The text a value turns into without a format (TRANSFORM without a picture, a number written into
// a text): numbers with their decimals, dates as above, logicals .T./.F., a null as ".NULL.".
QString defaultText(const Value &value);

// A value for people trying expressions (the xbeval tool, test tables): as defaultText(), but
// numbers and currency in plain decimal notation (at most 10 decimals, no trailing zeros).
QString plainValueText(const Value &value);

} // namespace remit
