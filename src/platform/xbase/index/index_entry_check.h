#pragma once

#include "platform/xbase/index/index_page.h"
#include "platform/xbase/xbase_error.h"

namespace remit::btree {

// What an entry must be to go into the file: a key of at most MaxKeyLength bytes and a record
// number that fits the 32 bits a table's record count has.
inline bool isStorable(const QByteArray &key, qint64 recno)
{
    return key.size() <= MaxKeyLength && recno >= 1 && recno <= 0xFFFFFFFFll;
}

inline void checkEntry(const QByteArray &key, qint64 recno)
{
    if (key.size() > MaxKeyLength)
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Index key is %1 bytes long; an index key holds at most %2 bytes.")
                             .arg(key.size())
                             .arg(MaxKeyLength));
    if (recno < 1 || recno > 0xFFFFFFFFll)
        throw XbaseError(XbaseError::RecordOutOfRange, QStringLiteral("Record is out of range."));
}

} // namespace remit::btree
