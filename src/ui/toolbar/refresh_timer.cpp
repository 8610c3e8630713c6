/*
 * Reloads a list window's data at an interval the user chooses.
 */
#include "ui/toolbar/refresh_timer.h"

#include "ui/toolbar/settimerinterval.h"
#include "ui/window/baseform.h"

#include <QApplication>

namespace remit {

refresh_timer::refresh_timer(baseform *form) : QTimer(form), m_form(form)
{
    setObjectName(QStringLiteral("RTimer"));
    connect(this, &QTimer::timeout, this, &refresh_timer::tick);
}

void refresh_timer::SetTime()
{
    const int oldSeconds = seconds();
    const bool wasRunning = isActive();
    // No tick may fire while the dialog is open. A negative answer resumes a timer that was
    // running, 0 switches it off, and 5 starts it at 5000 ms.
    stop();
    settimerinterval dialog(m_form->context(), MinInterval, MaxInterval, oldSeconds);
    const int answer = dialog.choose();
    if (answer < 0) {
        if (wasRunning)
            start();
    } else if (answer == 0) {
        stop();
        setInterval(0);
    } else {
        start(answer * 1000);
    }
}

void refresh_timer::tick()
{
    // A skipped tick is not made up; the next one tests again.
    if (!m_form->lAllowReload || m_form->DataChanged() || QApplication::activeModalWidget() || m_form->isDestroyed())
        return;
    m_form->ReLoad();
}

} // namespace remit
