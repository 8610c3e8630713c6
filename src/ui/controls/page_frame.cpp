/*
 * Recolours the pages of a tab widget so that the current one stands out. A change of tab makes
 * the frame activate the new page, which finds its way back to the frame, gives the tabs and pages
 * the inactive look and then gives itself the active one.
 */
#include "ui/controls/page_frame.h"

#include "core/money/format_helpers.h"
#include "ui/window/anchoring.h"
#include "ui/window/window_state.h"

#include <QTabBar>

namespace remit {

namespace {

QColor shifted(const QColor &color, int delta)
{
    // Red goes in the lowest byte, then green, then blue: red 1, green 2, blue 3 packs to 197121.
    const Value rgb(double(color.red() + 256 * color.green() + 65536 * color.blue()));
    const int value = int(ModifyColor(rgb, Value(delta)));
    return window_state::parseColor(QString::number(value));
}

} // namespace

apage::apage(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void apage::Activate()
{
    // QTabWidget keeps its pages in an inner stack widget, so the frame is the page's grandparent,
    // not its parent.
    auto *frame = qobject_cast<new_pageframe *>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    if (!frame)
        return;
    const QColor windowColour = frame->window()->palette().color(QPalette::Window);
    const QColor inactive = shifted(windowColour, new_pageframe::Color_daPage);
    for (int i = 0; i < frame->count(); ++i) {
        frame->tabBar()->setTabTextColor(i, Qt::black);
        if (apage *p = frame->page(i)) {
            QPalette pal = p->palette();
            pal.setColor(QPalette::Window, inactive);
            p->setPalette(pal);
        }
    }
    // This must follow the loop, which has just given this page the inactive colours too.
    const int mine = frame->indexOf(this);
    frame->tabBar()->setTabTextColor(mine, QColor(0, 0, 255));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, windowColour);
    setPalette(pal);
}

new_pageframe::new_pageframe(QWidget *parent) : QTabWidget(parent)
{
    declareAnchoring(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when no page is left; page() then returns null and nothing is
        // recoloured.
        if (apage *p = page(index))
            p->Activate();
    });
}

apage *new_pageframe::addPage(const QString &caption)
{
    auto *p = new apage;
    p->Caption = caption;
    addTab(p, caption);
    if (count() == 1)
        p->Activate();
    return p;
}

apage *new_pageframe::page(int index) const
{
    return qobject_cast<apage *>(widget(index));
}

} // namespace remit
