#pragma once

#include "platform/xbase/table/table.h"

#include <functional>
#include <memory>

namespace remit {

// Which rows a copy takes, given their values.
using RowFilter = std::function<bool(const Record &)>;

// The same fields with every automatic number switched off (next value and step 0), so a copy
// keeps the keys copied into it instead of assigning new ones.
Schema withoutAutoincrement(const Schema &schema);

// A free table at `path` with the layout of `source` and no automatic numbering (what create_dbf
// makes), left open.
std::unique_ptr<Table> createEmptyCopy(const RecordSource &source, const QString &path,
                                       const TableOptions &options = {});

// Appends the rows of `from` to `to` by position: the n-th value goes to the n-th field, extra
// values are dropped and missing ones left blank; values are converted as a REPLACE would. Rows
// marked deleted are left out unless asked for. Returns the number of rows copied.
qint64 copyRowsByPosition(const RecordSource &from, RecordSource &to, const RowFilter &filter = {},
                          bool includeDeleted = false);

// The layout of the older dBASE III variant for a copy of `schema`: integers become N(11,0),
// currency N(20,4), doubles N(20,decimals), date-times dates (the time is not kept), floats N,
// every memo kind M; nothing accepts nulls, nothing numbers itself, nothing is marked binary.
Schema dbase3Layout(const Schema &schema);
// COPY TO ... in the older variant: a table at `path` with the code page mark of `codePage`
// (text converted from the source's), nulls written as blanks. Returns the number of rows.
qint64 copyToDbase3(const RecordSource &source, const QString &path, int codePage = 866, const RowFilter &filter = {},
                    bool includeDeleted = false);

} // namespace remit
