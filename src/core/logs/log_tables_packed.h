#pragma once

#include <QString>

namespace remit {

// `file` with its extension replaced by `extension` (given without the point), or with it added
// when the name has none; the folder stays. "TEMP/x.tmp" with "zip" is "TEMP/x.zip".
QString forceExtension(const QString &file, const QString &extension);

// Packs `file` into one gzip stream at level 9 beside it, named with the extension "zip" (it is no
// ZIP archive), and returns that name, also when packing failed: a caller that loads the named
// file then finds nothing.
QString Arch_FileAdd(const QString &file);
// Unpacks a file that Arch_FileAdd packed into the name with the extension "$$$", replacing it,
// and returns that name, also when unpacking failed.
QString Arch_FileExt(const QString &packedFile);

} // namespace remit
