#pragma once

#include <QString>

namespace remit {

class DataSession;
class Paths;
class WorkArea;

// An empty copy of the field layout of the open table or cursor `source`: every field as described
// there (name, type, width, decimals, null permission, binary flag), automatic numbering switched
// off, so the copy keeps the keys copied into it. With `mode` above 0 it is a cursor called
// `target`; otherwise a free table file at the path `target` (".dbf" added when it has no
// extension), opened exclusively under its file's name. The selected area is selected again.
//
// A copy that cannot be made is reported: the XbaseError of the engine (an unknown source, a file
// that cannot be written, an alias in use) reaches the caller, which stops with it, instead of
// finding the target missing later on.
WorkArea &create_dbf(DataSession &session, const Paths &paths, const QString &source, const QString &target,
                     int mode = 0);

} // namespace remit
