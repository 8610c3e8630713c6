#pragma once

#include "ui/lookup/in_uo.h"

namespace remit {

// The lookup field for text codes typed whole (a bank's BIC, an account, a postal code): the code
// typed exactly, else the whole name in any letter case.
class in_uo_key : public in_uo {
public:
    using in_uo::in_uo;

protected:
    LookupRule rule() const override { return LookupRule::WholeKey; }
};

} // namespace remit
