#pragma once

#include "platform/xbase/record_source.h"

#include <QString>

#include <vector>

namespace remit {

// The rows (without the deletion mark) whose numeric `field` equals `key`, in record order: through
// the tag named like the field when the source has one, else by a walk over every row.
std::vector<qint64> rowsWithKey(RecordSource &source, const QString &field, double key);
// The first of them, or 0.
qint64 firstRowWithKey(RecordSource &source, const QString &field, double key);
// The row whose key (a field the table numbers itself, unique) is `key`: a table that was never
// packed holds it at the record of that number, which is looked at first; otherwise as
// firstRowWithKey finds it.
qint64 rowOfKey(RecordSource &source, const QString &field, double key);

} // namespace remit
