#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QMenu;
class QObject;

namespace remit {

class CSFW;
class MainWindow;

using ContentBoundary = std::function<void(const QString &routine, const std::function<void()> &work)>;

// The desktop's right-click menu: the information box, the background colour, the system
// background, and the wallpaper put up and taken down. Built, not run; the caller owns it.
QMenu *contentMenu(CSFW &app, MainWindow &window, const ContentBoundary &boundary = {});

// ShowContentMenu: the menu at the mouse position, released after the choice or when dismissed.
void ShowContentMenu(CSFW &app, MainWindow &window, const QPoint &globalPos, const ContentBoundary &boundary = {});

// Binds a right click on the empty desktop (the workspace outside its windows) to ShowContentMenu.
// The binding lives as long as the returned object, which belongs to the workspace.
QObject *bindContentMenu(CSFW &app, MainWindow &window, const ContentBoundary &boundary = {});

} // namespace remit
