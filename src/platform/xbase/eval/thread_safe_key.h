#pragma once

#include "platform/xbase/record_source.h"

namespace remit {

// A key function that may run on several threads at once: it reads nothing but the values it is
// given. A cursor works out the keys of a new tag over such a function side by side.
struct ThreadSafeKey {
    KeyFunction compute;
    QByteArray operator()(const Record &values) const { return compute(values); }
};

} // namespace remit
