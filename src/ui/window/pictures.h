#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace remit {

// The program's pictures by the names the windows give them ("bitmaps\new.bmp"): the file of that
// base name in the installation's BITMAPS folder (any case, PNG), else the copy built into the program.
// An unknown name gives a null picture.
QPixmap picture(const QString &name);
QIcon pictureIcon(const QString &name);

} // namespace remit
