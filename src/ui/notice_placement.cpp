/*
 * Gives small notice windows their look and their place on the screen.
 */
#include "ui/notice_placement.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace remit {

void placeInTopRightCorner(QWidget *notice, const QWidget *over)
{
    // The size must be settled first, as the position depends on the width. Over a window whose
    // right edge is at x 899, a notice 200 wide goes to 899 - 200 - 8 = 691.
    notice->adjustSize();
    QRect area;
    // Global coordinates are used in both branches, so the notice has to be a top-level window.
    if (over)
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = 8;
    notice->move(area.right() - notice->width() - margin, area.top() + margin);
}

void buildNoticeFace(QWidget *notice, QLabel *label)
{
    auto *outer = new QVBoxLayout(notice);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(notice);
    frame->setFrameShape(QFrame::Box);
    // Without this the frame would not paint the Window colour set below.
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    frame->setPalette(pal);
    outer->addWidget(frame);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 6, 12, 6);
    label->setParent(frame);
    label->setPalette(pal);
    // The label must not take the click that ends a wait.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addWidget(label);
    // The frame lets clicks through as well, so they reach the notice window itself.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace remit
