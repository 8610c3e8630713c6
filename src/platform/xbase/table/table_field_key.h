#pragma once

#include "platform/xbase/index_key.h"
#include "platform/xbase/schema.h"

#include <QByteArray>

namespace remit::table_detail {

// The key fieldKeyBinder makes: one field's value as encodeKey() gives it. A table recognises it
// and computes it from the record's bytes without decoding the rest of the row.
struct FieldKey {
    int field = -1;
    QByteArray codec;

    QByteArray operator()(const Record &values) const { return encodeKey(values.value(field), codec.constData()); }
};

} // namespace remit::table_detail
