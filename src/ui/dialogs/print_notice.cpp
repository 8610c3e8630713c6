/*
 * Sets up the blank notice at its full 360 by 90 size before Init chooses the window to stand
 * over, so that placing it works with the final size.
 */
#include "ui/dialogs/print_notice.h"

#include "ui/dialogs/notice_placement.h"

#include <QApplication>

namespace remit::mycontrols {

print::print(QWidget *active) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("print"));
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    resize(360, 90);
    Init(active);
}

void print::Init(QWidget *active)
{
    if (!active)
        active = QApplication::activeWindow();
    P_Form = active;
    placeOverParent(this, P_Form);
    hide();
}

} // namespace remit::mycontrols
