#pragma once

namespace remit {

// Money rounding to a multiple of a unit (the currency's nominal or precision, a grid row's unit).
// A unit of 0 means 0.0001. Binary noise in the amount and in the quotient is removed first, so
// 12.345 and 0.1 + 0.2 round as they are written.

// To the nearest multiple, halves away from zero: P031(12.345, 0.01) = 12.35.
double P031(double amount, double unit);
// The same with 0.01 taken off the quotient first: an exact half of a positive amount goes down,
// P030(12.345, 0.01) = 12.34.
double P030(double amount, double unit);

} // namespace remit
