#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class QAction;
class QMdiArea;
class QWidget;

namespace remit {

class WindowMenu;

// What the window classes need of the main window: the workspace the list windows live in, the
// "Окно" pad, the menu rows that open windows, the re-evaluation of the main menu's enabled states,
// and the application's yield switch. The main window provides one; tests build a small one.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual QWidget *mainWindow() const = 0;
    virtual QMdiArea *workspace() const = 0;
    // The "Окно" pad of the main menu; null when the main window has no menu bar.
    virtual WindowMenu *windowMenu() = 0;
    // Enables or disables a row of the main menu, named by its popup (ignoring case) and bar number.
    // A row that does not exist is left alone.
    virtual void setMenuRowEnabled(const QString &popup, int bar, bool enabled) = 0;
    // Re-evaluates the enabled states of the main menu's rows ("Печать", "Закрыть форму").
    virtual void refreshMenuStates() = 0;

    // Whether queued user-interface events are handled between the steps of the program's code.
    // Each window hands its own value in while it is active.
    bool autoYield = true;
};

// The rows of the main menu by popup name and bar number, as the menu builder registers them.
class MenuRows {
public:
    void add(const QString &popup, int bar, QAction *action);
    QAction *find(const QString &popup, int bar) const;
    void setEnabled(const QString &popup, int bar, bool enabled) const;

private:
    static QString keyOf(const QString &popup, int bar);
    QHash<QString, QPointer<QAction>> m_rows;
};

} // namespace remit
