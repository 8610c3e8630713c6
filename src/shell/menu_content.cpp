/*
 * Builds the desktop's right-click menu and ties it to the workspace. An event filter on the
 * workspace's viewport catches the click and calls ShowContentMenu, which builds a menu through
 * contentMenu, runs it and deletes it. Each command goes through the boundary when one is given
 * and runs directly otherwise.
 */
#include "shell/menu_content.h"

#include "core/app/csfw.h"
#include "shell/desktop_actions.h"
#include "shell/main_window.h"
#include "ui/window/pictures.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPalette>

namespace remit {

namespace {

// Event filter that belongs to the workspace and is destroyed with it. It holds the application
// and window by reference, so both must outlive it.
class ContentMenuBinding : public QObject {
public:
    ContentMenuBinding(CSFW &app, MainWindow &window, ContentBoundary boundary)
        : QObject(window.workspace()), m_app(app), m_window(window), m_viewport(window.workspace()->viewport()),
          m_boundary(std::move(boundary))
    {
        // The filter sits on the viewport because a QMdiArea, being a scroll area, receives its
        // mouse and context menu events there.
        m_viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport is known from the start: it still sends events (hiding) while the main window
        // is being torn down, and the window must not be asked for anything then.
        QWidget *viewport = m_viewport;
        if (watched != viewport || event->type() != QEvent::ContextMenu)
            return false;
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // A click on a window is the window's own.
        if (viewport->childAt(menuEvent->pos()))
            return false;
        // Returns only after the menu has closed; the event is then reported as handled, so
        // nothing else acts on the same click.
        ShowContentMenu(m_app, m_window, menuEvent->globalPos(), m_boundary);
        return true;
    }

private:
    CSFW &m_app;
    MainWindow &m_window;
    QWidget *m_viewport;
    ContentBoundary m_boundary;
};

} // namespace

QMenu *contentMenu(CSFW &app, MainWindow &window, const ContentBoundary &boundary)
{
    auto *menu = new QMenu(&window);
    const auto bar = [&](const QString &prompt, const QString &pictureName, const QString &routine,
                         std::function<void()> work) {
        QAction *action = menu->addAction(pictureIcon(pictureName), prompt);
        // The handler copies the boundary, name and work, since the arguments may be gone when the
        // action fires. With the action as context object, the connection ends with it.
        QObject::connect(action, &QAction::triggered, action, [boundary, routine, work] {
            if (boundary)
                boundary(routine, work);
            else
                work();
        });
    };
    // The commands outlive this function, so they capture plain pointers by value; the application
    // and window must live as long as the menu.
    CSFW *owner = &app;
    MainWindow *desktop = &window;
    bar(QStringLiteral("Информация..."), QStringLiteral("BitMaps\\Vopros2.bmp"), QStringLiteral("ShowInfo"),
        [owner] { owner->ShowInfo(); });
    menu->addSeparator();
    bar(QStringLiteral("Цвет рабочего стола"), QStringLiteral("BitMaps\\ColorUser.bmp"), QStringLiteral("ChangeColor"),
        [desktop] { ChangeColor(*desktop); });
    // The number is computed when the command runs, so it follows the palette of that moment. A
    // grey of 240, 240, 240 becomes 240 + 61440 + 15728640 = 15790320.
    bar(QStringLiteral("Вернуть системный фон"), QStringLiteral("BitMaps\\ColorSystem.bmp"),
        QStringLiteral("SystemColor"),
        [desktop] { desktop->setBackgroundColor(MainWindow::toRgbNumber(QPalette().color(QPalette::Window))); });
    menu->addSeparator();
    // Both wallpaper rows call ChangePict under the same routine name; the last argument tells
    // them apart, 1 to put up and 2 to take down.
    bar(QStringLiteral("Повесить обои"), QStringLiteral("BitMaps\\drawing.bmp"), QStringLiteral("ChangePict"),
        [owner, desktop] { ChangePict(*owner, *desktop, 1); });
    bar(QStringLiteral("Снять обои"), QString(), QStringLiteral("ChangePict"),
        [owner, desktop] { ChangePict(*owner, *desktop, 2); });
    return menu;
}

void ShowContentMenu(CSFW &app, MainWindow &window, const QPoint &globalPos, const ContentBoundary &boundary)
{
    QMenu *menu = contentMenu(app, window, boundary);
    // Blocks in its own event loop and runs the chosen command before returning, so the menu can
    // be deleted right after.
    menu->exec(globalPos);
    delete menu;
}

// The result may be ignored, as the workspace owns the binding; deleting it earlier ends the
// binding.
QObject *bindContentMenu(CSFW &app, MainWindow &window, const ContentBoundary &boundary)
{
    return new ContentMenuBinding(app, window, boundary);
}

} // namespace remit
