#pragma once

#include <QString>

namespace remit {

// The files of one table, found whatever the case of their names on disk (administrators drop in
// NEWINDEX.DBF beside v01.dbf): NAME.dbf, and NAME.fpt, NAME.dbt and NAME.cdx beside it.
namespace table_paths {

// A table path without an extension means NAME.dbf, as on the platform.
QString withExtension(const QString &path);
// The file as it exists on disk whatever the case of its name; empty when there is none.
QString existing(const QString &path);
// The companion with `extension` (".fpt", ".dbt", ".cdx"): the existing file of that name in any
// case, else the name written with the extension as given.
QString companion(const QString &tablePath, const char *extension);

} // namespace table_paths

} // namespace remit
