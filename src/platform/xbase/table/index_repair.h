#pragma once

#include "platform/xbase/table/table.h"

#include <QString>
#include <QStringList>

namespace remit {

// Every table of `folder` whose index file a writer left half updated when it died (the file
// marked as being updated, its lock free) gets its index built anew from its rows while the table
// stays shared (Table::repairInterruptedIndex), so that the workstations still working need not
// wait for a login that has the table alone. A table another workstation holds past
// `lockTimeoutMs`, or whose keys cannot be evaluated with `options`' binder, is left for a later
// pass. Returns the names of the tables mended, as their files are named.
QStringList repairInterruptedIndexes(const QString &folder, const TableOptions &options, int lockTimeoutMs);

} // namespace remit
