#pragma once

#include "platform/xbase/session/session_settings.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace remit {

class DataSession;

// The environment holder of the application object: applies the run-time settings of the main data
// session and routes every request to close the main window through the exit routine. It remembers
// the settings it found, so a development build can put them back at the end.
class environment : public QObject {
public:
    // The exit routine: true lets the close go on (the program quits), false keeps it running.
    using ExitRoutine = std::function<bool()>;

    explicit environment(QObject *parent = nullptr);
    ~environment() override;

    // Saves the settings found in the session before Set changes them.
    void Init(DataSession &mainSession);
    // The main session's settings: those of a window's session, with 2 decimals, 120-character
    // lines and assertions on; and the close request of `mainWindow` bound to `exitRoutine`.
    void Set(DataSession &mainSession, QWidget *mainWindow, ExitRoutine exitRoutine);
    // Puts the saved settings back and drops the binding (development builds only).
    void Reset(DataSession &mainSession);
    // The end of the holder in a release build: the shutdown binding goes, nothing else.
    void Destroy();
    // Drops the binding, so a close request closes without asking (the exit routine's Yes).
    void clearExitBinding();
    bool hasExitBinding() const { return bool(m_exit); }

    static SessionSettings mainSessionSettings();
    const SessionSettings &savedSettings() const { return m_saved; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SessionSettings m_saved;
    QPointer<QWidget> m_mainWindow;
    ExitRoutine m_exit;
};

} // namespace remit
