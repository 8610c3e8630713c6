#pragma once

#include "transfers/window/list_totals.h"

namespace remit {

// The working window's current list's currencies, as both list windows keep them.
using WorkingCurrencies = ListCurrencies;

} // namespace remit
