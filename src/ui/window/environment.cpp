/*
 * Replaces the main session's settings and guards the main window's close event with an exit
 * routine. Init has to come before Set, since Reset restores whatever Init saved.
 */
#include "ui/window/environment.h"

#include "platform/xbase/session/data_session.h"

#include <QCloseEvent>
#include <QWidget>

namespace remit {

environment::environment(QObject *parent) : QObject(parent) {}

environment::~environment()
{
    Destroy();
}

SessionSettings environment::mainSessionSettings()
{
    SessionSettings s = SessionSettings::mainSession();
    s.assertions = true;
    return s;
}

void environment::Init(DataSession &mainSession)
{
    m_saved = mainSession.settings();
}

void environment::Set(DataSession &mainSession, QWidget *mainWindow, ExitRoutine exitRoutine)
{
    mainSession.settings() = mainSessionSettings();
    // A repeated Set may name another window, so the old one must stop reporting to this filter.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = mainWindow;
    m_exit = std::move(exitRoutine);
    if (m_mainWindow)
        m_mainWindow->installEventFilter(this);
}

void environment::Reset(DataSession &mainSession)
{
    clearExitBinding();
    mainSession.settings() = m_saved;
}

void environment::Destroy()
{
    clearExitBinding();
}

void environment::clearExitBinding()
{
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = nullptr;
    m_exit = nullptr;
}

bool environment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close && m_exit) {
        // The routine may clear the binding itself; keep a copy while it runs.
        const ExitRoutine routine = m_exit;
        if (routine()) {
            // With the binding gone, a second close request during shutdown does not ask again;
            // returning false lets this event reach the window.
            clearExitBinding();
            return false;
        }
        // Returning true keeps the event from the window's own closeEvent, and the ignored state
        // tells Qt that the close was refused.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace remit
