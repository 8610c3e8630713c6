/*
 * Turns a window's picture name into a pixmap or icon, trying the installation's folder first and
 * the built-in resource second.
 */
#include "ui/window/pictures.h"

#include "platform/os/paths.h"

#include <QFileInfo>

namespace remit {

namespace {

QString baseName(const QString &name)
{
    // Folder and last extension are dropped: "bitmaps\New.bmp" becomes "new".
    return QFileInfo(Paths::toSlashes(name)).completeBaseName().toLower();
}

} // namespace

QPixmap picture(const QString &name)
{
    const QString base = baseName(name);
    if (base.isEmpty())
        return {};
    const QString folder = Paths().bitmaps();
    const QString file = Paths::findEntry(folder, base + QStringLiteral(".png"));
    QPixmap pixmap;
    // A file that exists but cannot be loaded also falls through to the built-in copy.
    if (!file.isEmpty() && pixmap.load(folder + u'/' + file))
        return pixmap;
    pixmap.load(QStringLiteral(":/bitmaps/") + base + QStringLiteral(".png"));
    return pixmap;
}

QIcon pictureIcon(const QString &name)
{
    const QPixmap pixmap = picture(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace remit
