#pragma once

#include <QPixmap>
#include <QString>

namespace remit {

// The grid's small pictures by the names the grid gives them ("bitmaps\sortup.bmp",
// "bitmaps\sortdownfiltr.bmp", "bitmaps\filtr.bmp", "bitmaps\find.bmp"): the installation's
// picture when it has one, else one drawn here, so a header always shows its state.
QPixmap gridPicture(const QString &name);

} // namespace remit
