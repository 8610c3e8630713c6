/*
 * Shows one stretched picture and, on Init, sizes it once to the given window or else the parent;
 * with neither, its geometry stays as it is.
 */
#include "ui/controls/logo.h"

#include "ui/window/pictures.h"

namespace remit {

logo::logo(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("logo"));
    setProperty("lock_pos", lock_pos);
    setProperty("lock_size", lock_size);
    setScaledContents(true);
    setPixmap(remit::picture(QStringLiteral("bitmaps\\virtual.jpg")));
}

void logo::Init(QWidget *mainWindow)
{
    QWidget *over = mainWindow ? mainWindow : parentWidget();
    if (over)
        setGeometry(0, 0, over->width(), over->height());
}

} // namespace remit
