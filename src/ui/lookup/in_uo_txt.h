#pragma once

#include "ui/lookup/in_uo.h"

namespace remit {

// The lookup field for text codes that may be typed in part: the code typed exactly, else a code
// beginning with it, else a name beginning with it. Its box turns typed letters into capitals.
class in_uo_txt : public in_uo {
    Q_OBJECT
public:
    explicit in_uo_txt(QWidget *parent = nullptr);

protected:
    LookupRule rule() const override { return LookupRule::TextCode; }
};

} // namespace remit
