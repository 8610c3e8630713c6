#pragma once

#include "platform/xbase/record_source.h"

#include <QMap>
#include <QString>

#include <functional>

namespace remit {

// Where a writer looks for a free row to reuse, and how it tells one.
struct FreeRowSearch {
    // Empty: every row in record order. Otherwise the rows of `key` in this tag, lowest record first.
    QString tag;
    Value key;
    // The row (in the source's layout) is free. Asked before the lock and again under it.
    std::function<bool(const Record &)> isFree;
};

// A new row of `schema` as an insert naming these fields makes it: the other fields null where
// they take nulls, blank otherwise.
Record newRow(const Schema &schema, const QMap<QString, Value> &values);

// One claim of a free row for `values`, a whole row in the source's layout as a new row would get
// it. Rows with the deletion mark are no candidates (the program's walks never see them). The
// first free candidate is locked and tested again, since another workstation may have
// taken it since it was seen; a row still free is overwritten with every value but its automatic
// key, which it keeps; a row taken meanwhile (or whose lock is not granted) sends the claim on to
// the next candidate. With none left the row is appended and gets a key of its own. The record
// lock is released before the claim returns. Returns the record number written.
qint64 claimFreeRow(RecordSource &source, const FreeRowSearch &search, Record values);

// The same over candidates a writer lists itself: `next` gives them one after the other, 0 when
// there are no more. A candidate that already holds exactly these values is taken as it is,
// without a lock or a write.
qint64 claimFreeRow(RecordSource &source, const std::function<qint64()> &next,
                    const std::function<bool(const Record &)> &isFree, Record values);

} // namespace remit
