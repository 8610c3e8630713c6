/*
 * Works out where small windows stand and builds the face of a notice. The two placement functions
 * only calculate, in the main window's coordinates; placeOverParent() chooses between them and
 * maps the result to the screen before it moves the window. Size comes before position throughout,
 * because the offsets are taken from the window's current size.
 */
#include "ui/dialogs/notice_placement.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace remit {

void placeInTopRightCorner(QWidget *notice, const QWidget *over)
{
    notice->adjustSize();
    QRect area;
    if (over)
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = 8;
    // right() is the last pixel inside the area: for an area 1000 wide starting at 0 and a notice
    // 200 wide, x is 999 - 200 - 8 = 791.
    notice->move(area.right() - notice->width() - margin, area.top() + margin);
}

QPoint placementOverParent(const QRect &parent, const QSize &self, const QSize &main)
{
    int top = parent.top() + parent.height() / 2 - self.height() / 2;
    // The order of the two limits matters: for a main window 120 high and a notice 100 high this
    // one gives -10, and the next lifts it to 10, so the top edge stays in view.
    top = std::min(top, main.height() - self.height() - 30);
    top = std::max(top, 10);
    int left = parent.left() + parent.width() / 2 - self.width() / 2;
    left = std::min(left, main.width() - self.width() - 10);
    left = std::max(left, 5);
    return QPoint(left, top);
}

QPoint placementCentred(const QSize &self, const QSize &main)
{
    return QPoint((main.width() - self.width()) / 2, (main.height() - self.height()) / 2);
}

void placeOverParent(QWidget *window, QWidget *parentWindow, QWidget *mainWindow)
{
    // A window without a layout keeps the size it was given.
    if (window->layout())
        window->adjustSize();
    if (parentWindow) {
        QWidget *main = parentWindow->window();
        // placementOverParent() needs the parent in the main window's coordinates; a parent that
        // is itself the top-level window starts at 0,0 there.
        const QRect parent(parentWindow == main ? QPoint(0, 0) : parentWindow->mapTo(main, QPoint(0, 0)),
                           parentWindow->size());
        window->move(main->mapToGlobal(placementOverParent(parent, window->size(), main->size())));
    } else if (mainWindow) {
        window->move(mainWindow->mapToGlobal(placementCentred(window->size(), mainWindow->size())));
    }
}

void buildNoticeFace(QWidget *notice, QLabel *label)
{
    auto *outer = new QVBoxLayout(notice);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(notice);
    frame->setFrameShape(QFrame::Box);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    // The frame fills its background from the Window role, so the tooltip colours are copied into
    // the roles it and the label paint with.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    frame->setPalette(pal);
    outer->addWidget(frame);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 6, 12, 6);
    // The frame becomes the label's owner, so the label is deleted together with the notice.
    label->setParent(frame);
    label->setPalette(pal);
    // The label must not take the click that ends a wait.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(label);
    // The frame covers the notice, and would otherwise receive the click in place of the notice
    // window itself.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace remit
