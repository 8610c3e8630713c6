#pragma once

namespace remit {

struct UpgradeContext;

// The users table of the older layout gains the verifier column v09__08 behind v09__99; every row
// keeps its values, and rows of the older layout carry no verifier until a password is set for
// them. A v09 that other workstations hold is left for a later login.
void upgradeUsers(const UpgradeContext &context);

} // namespace remit
