/*
 * Derives the name of the packed or unpacked file and has Zipper write it beside the source.
 */
#include "core/logs/log_tables_packed.h"

#include "core/archive/zipper.h"

namespace remit {

QString forceExtension(const QString &file, const QString &extension)
{
    const qsizetype slash = qMax(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    const qsizetype dot = file.lastIndexOf(u'.');
    // A point within a folder name is no extension: in "a.b/x" the point is at 1 and the slash at
    // 3, so "zip" gives "a.b/x.zip".
    const QString stem = dot > slash ? file.left(dot) : file;
    return stem + u'.' + extension;
}

QString Arch_FileAdd(const QString &file)
{
    const QString packed = forceExtension(file, QStringLiteral("zip"));
    Zipper(packed, QStringLiteral("wb9")).PackGZ(file, packed);
    return packed;
}

QString Arch_FileExt(const QString &packedFile)
{
    const QString unpacked = forceExtension(packedFile, QStringLiteral("$$$"));
    Zipper(packedFile, QStringLiteral("wb9")).UnPackGZ(packedFile, unpacked);
    return unpacked;
}

} // namespace remit
