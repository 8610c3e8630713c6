#pragma once

#include "platform/xbase/schema.h"

namespace remit {

// The value as a field of this layout holds it: text padded or cut to the width, numbers rounded to
// the field's decimals, dates and date-times converted into each other, a null kept only where the
// field accepts nulls. Throws DataTypeMismatch, NullNotAllowed or NumericOverflow otherwise, so a
// wrong value never lands in a row half-converted.
Value fitToField(const Field &field, const Value &value);

// The value a field holds in a blank row.
Value blankOf(const Field &field);

} // namespace remit
