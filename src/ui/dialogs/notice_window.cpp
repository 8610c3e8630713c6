#include "ui/dialogs/notice_window.h"

#include "ui/dialogs/notice_placement.h"

#include <QCoreApplication>
#include <QLabel>

namespace remit {

NoticeWindow::NoticeWindow(QWidget *over)
    : QWidget(over, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_label(new QLabel), m_over(over)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_label->setObjectName(QStringLiteral("noticeText"));
    buildNoticeFace(this, m_label);
}

void NoticeWindow::showText(const QString &text)
{
    m_label->setText(text);
    placeInTopRightCorner(this, m_over ? m_over->window() : nullptr);
    show();
    raise();
    // The work that follows keeps the event loop busy: paint now, or the notice shows only after it.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString NoticeWindow::text() const
{
    return m_label->text();
}

} // namespace remit
