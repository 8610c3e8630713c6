/*
 * Puts the desktop's settings onto a Qt main window with an MDI workspace in its centre. Caption,
 * state, position and size go straight to the window. Colour and picture are kept in members, and
 * each setter updates its member and then calls paintBackground, which builds the brush from both.
 */
#include "shell/main_window.h"

#include "core/app/build_constants.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

namespace remit {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_workspace(new QMdiArea(this))
{
    setWindowTitle(NAME_MAIN_WINDOW);
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_workspace);
    // Starts from the workspace's own colour, so backgroundColor is right before anyone sets one.
    m_color = m_workspace->background().color();
    resize(1024, 720);
}

// Red is the lowest byte: red 255, green 128, blue 0 gives 255 + 256 * 128 = 33023.
qint64 MainWindow::toRgbNumber(const QColor &color)
{
    return qint64(color.red()) + 256 * qint64(color.green()) + 65536 * qint64(color.blue());
}

// The reverse of toRgbNumber: 33023 gives back 255, 128 and 0. Bits above the lowest 24 are
// ignored.
QColor MainWindow::fromRgbNumber(qint64 rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

// Minimized is tested first, since Qt can hold both flags for a maximized window that was then
// minimized; that reports 1.
int MainWindow::windowMode() const
{
    if (windowState() & Qt::WindowMinimized)
        return 1;
    if (windowState() & Qt::WindowMaximized)
        return 2;
    return 0;
}

void MainWindow::setWindowMode(int mode)
{
    // Only the state: a window not yet shown takes it when it is shown.
    switch (mode) {
    case 1: setWindowState(Qt::WindowMinimized); break;
    case 2: setWindowState(Qt::WindowMaximized); break;
    default: setWindowState(Qt::WindowNoState); break;
    }
}

// The position includes the window frame and the size does not. These are the same measures moveTo
// and resizeTo take, so the values can be handed back unchanged.
QRect MainWindow::frame() const
{
    return QRect(pos(), size());
}

void MainWindow::moveTo(int top, int left)
{
    move(left, top);
}

void MainWindow::resizeTo(int width, int height)
{
    resize(width, height);
}

qint64 MainWindow::backgroundColor() const
{
    return toRgbNumber(m_color);
}

void MainWindow::setBackgroundColor(qint64 rgb)
{
    m_color = fromRgbNumber(rgb);
    paintBackground();
}

void MainWindow::setBackgroundPicture(const QString &file)
{
    // Cleared first, so an empty name or a file that does not load as a picture leaves the plain
    // colour.
    m_picture.clear();
    if (!file.isEmpty() && !QPixmap(file).isNull())
        m_picture = file;
    paintBackground();
}

void MainWindow::paintBackground()
{
    if (!m_picture.isEmpty())
        m_workspace->setBackground(QBrush(m_color, QPixmap(m_picture)));
    else
        m_workspace->setBackground(QBrush(m_color));
}

// A modal dialog wins over the active child window; with neither the result is empty.
QString MainWindow::activeWindowCaption() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal->windowTitle();
    if (QMdiSubWindow *sub = m_workspace->activeSubWindow())
        return sub->windowTitle();
    return {};
}

void MainWindow::hideAllWindows()
{
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        sub->hide();
}

void MainWindow::showAllWindows()
{
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        sub->show();
}

} // namespace remit
