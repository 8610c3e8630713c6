/*
 * Builds the paths of a table and its companions, preferring the spelling found on disk.
 */
#include "platform/xbase/table/table_paths.h"

#include "platform/os/paths.h"

#include <QFileInfo>

namespace remit::table_paths {

QString withExtension(const QString &path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".dbf") : path;
}

QString existing(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // An exact match was ruled out above, so the directory is searched for the name.
    const QString entry = Paths::findEntry(info.absolutePath(), info.fileName());
    return entry.isEmpty() ? QString() : info.absolutePath() + u'/' + entry;
}

QString companion(const QString &tablePath, const char *extension)
{
    const QFileInfo info(tablePath);
    // Only the last suffix is cut: a.b.dbf with ".cdx" gives a.b.cdx.
    const QString path = info.absolutePath() + u'/' + info.completeBaseName() + QLatin1String(extension);
    const QString found = existing(path);
    return found.isEmpty() ? path : found;
}

} // namespace remit::table_paths
