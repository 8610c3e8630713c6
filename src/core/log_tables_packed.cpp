/*
 * Packs a file to a .zip name and unpacks one to a .$$$ name beside it, returning the new name.
 */
#include "core/log_tables_packed.h"

#include "core/gzip_pack.h"

namespace remit {

QString forceExtension(const QString &file, const QString &extension)
{
    const qsizetype slash = qMax(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    // A dot counts only after the last slash: "a.b/log" becomes "a.b/log.zip", while "log.dbf"
    // becomes "log.zip".
    const qsizetype dot = file.lastIndexOf(u'.');
    const QString stem = dot > slash ? file.left(dot) : file;
    return stem + u'.' + extension;
}

QString Arch_FileAdd(const QString &file)
{
    const QString packed = forceExtension(file, QStringLiteral("zip"));
    PackGZ(file, packed, "wb9");
    return packed;
}

QString Arch_FileExt(const QString &packedFile)
{
    const QString unpacked = forceExtension(packedFile, QStringLiteral("$$$"));
    UnPackGZ(packedFile, unpacked);
    return unpacked;
}

} // namespace remit
