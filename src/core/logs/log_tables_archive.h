#pragma once

#include "core/logs/log_tables.h"

namespace remit {

// arch_zip: keeps one incoming package file, whole and byte for byte, in this year's archive
// BASE\zYYYY.dbf (alias z_in, created when missing): the time, the file's name as passed (cut to
// 50 characters) and its contents. The table is closed again at once. A damaged archive is set
// aside under the first free name zYYYY000 ... zYYYY999 (with all taken, zYYYY000 makes room); one
// held by another workstation is left alone and the file goes unarchived this time. Shows nothing
// and never stops the import: what could not be done goes to `errorLog`. The caller's selected
// work area stays selected.
LogTableResult arch_zip(DataSession &session, const QString &baseDir, const Clock &clock, const QString &file,
                        const ErrorLog *errorLog = nullptr);

} // namespace remit
