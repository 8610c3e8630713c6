#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

// Small conversions of values into text, shared by file names, message fields, sort keys and the
// colours of page frames.

// A zero-padded code of exactly `width` characters: a text trimmed, a number rounded to a whole
// number; any other value counts as empty. Longer results keep their last `width` characters.
QString fun02(const Value &value, int width = 10);

// Ascending sort key of a number: "Z" and the number right-aligned in `precision` characters with
// `scale` decimals, or "A" and a complement for a negative number, so that the keys compared as
// code-page bytes follow numeric order. A null counts as 0. Throws InvalidArgument for a precision
// and scale that leave no room for a number.
QString NumToStr(const Value &number, int precision = 18, int scale = 2);

// Descending sort key: a key whose ascending order is the descending order of the values. Texts are
// mirrored in a fixed alphabet, numbers through NumToStr, dates as 99999999 minus YYYYMMDD. Nulls
// and other types give the empty text.
QString Revers(const Value &value, int precision = 18, int scale = 2);

// A colour red + 256 * green + 65536 * blue shifted by `delta`: every channel (channel 0) or the one
// channel 1, 2 or 3 alone, which is then the result. Non-numeric arguments count as 0.
double ModifyColor(const Value &colour, const Value &delta, const Value &channel = Value());

// Latin letters that look like Cyrillic ones turned into those Cyrillic letters; not text gives "".
QString StrCorrRus(const QString &text);
QString StrCorrRus(const Value &value);

// A path wrapped in double quotes, unless it holds one already.
QString FnToLg(const QString &path);

// Every character of the trimmed text is a digit 0..9; an empty text counts as digits.
bool is_digit(const QString &text);

} // namespace remit
