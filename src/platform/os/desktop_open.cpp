/*
 * Checks that the path exists, then passes it on made absolute, since a file URL knows no working
 * directory.
 */
#include "platform/os/desktop_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace remit {

bool openWithDesktop(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace remit
