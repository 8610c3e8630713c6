#pragma once

#include "ui/window/window_host.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;

namespace remit {

class MainWindow;
class baseform;

// The main window's menu bar as the menus and the window classes use it: the pads and popups by
// their names (ignoring case), the rows by popup and bar number, the "Окно" pad, and the enabling
// conditions that are tested each time a popup opens and whenever a window asks for it.
class MainMenuHost : public QObject, public WindowHost {
    Q_OBJECT
public:
    explicit MainMenuHost(MainWindow &window);
    ~MainMenuHost() override;

    QWidget *mainWindow() const override;
    QMdiArea *workspace() const override;
    WindowMenu *windowMenu() override;
    void setMenuRowEnabled(const QString &popup, int bar, bool enabled) override;
    void refreshMenuStates() override;

    QMenuBar *menuBar() const;
    MenuRows &rows() { return m_rows; }
    // The list window active in the workspace, or null.
    baseform *activeForm() const;

    // Empties the menu bar and shows it.
    void clear();
    // A pad that opens the popup `popupName`; `shortcut` opens it from the keyboard as well.
    QMenu *addPad(const QString &prompt, const QString &popupName, const QKeySequence &shortcut);
    // A popup that opens from a bar of another popup; it is created empty.
    QMenu *addSubPopup(const QString &name, const QString &prompt, QMenu *parent);
    // The popup of that name (ignoring case), or null.
    QMenu *popup(const QString &name) const;
    QStringList popupNames() const;

    // The bar is enabled exactly while `condition` holds.
    void enableWhile(QAction *action, std::function<bool()> condition);

private:
    QMenu *newPopup(const QString &name, const QString &prompt, QWidget *parent);
    bool conditionHolds(QAction *action) const;

    MainWindow &m_window;
    MenuRows m_rows;
    QPointer<WindowMenu> m_windowMenu;
    QHash<QString, QPointer<QMenu>> m_popups;
    QStringList m_popupOrder;
    QList<QPair<QPointer<QAction>, std::function<bool()>>> m_conditions;
    QList<QPointer<QObject>> m_padShortcuts;
};

} // namespace remit
