/*
 * Keeps the menu bar's popups, rows and enabling conditions and works out which rows are enabled.
 * Popups are made through newPopup, which files them by name and refreshes all conditions whenever
 * one opens. A row is enabled when its condition holds and no window is holding it; the hold is
 * kept as a property on the action. clear drops all of this before the menus are built again.
 */
#include "shell/menu_host.h"

#include "shell/main_window.h"
#include "ui/window/baseform.h"
#include "ui/window/window_menu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace remit {

MainMenuHost::MainMenuHost(MainWindow &window) : m_window(window) {}

MainMenuHost::~MainMenuHost() = default;

QWidget *MainMenuHost::mainWindow() const
{
    return &m_window;
}

QMdiArea *MainMenuHost::workspace() const
{
    return m_window.workspace();
}

QMenuBar *MainMenuHost::menuBar() const
{
    return m_window.menuBar();
}

WindowMenu *MainMenuHost::windowMenu()
{
    // The guarded pointer turns null when the object is deleted, so the first call after clear
    // makes a new one.
    if (!m_windowMenu)
        m_windowMenu = new WindowMenu(menuBar(), workspace(), QStringLiteral("Помощь"));
    return m_windowMenu;
}

namespace {

// An open list window holds its own row disabled, whatever the row's enabling condition says.
const char *const kHeldByWindow = "heldByWindow";

} // namespace

void MainMenuHost::setMenuRowEnabled(const QString &popup, int bar, bool enabled)
{
    QAction *action = m_rows.find(popup, bar);
    if (!action)
        return;
    // The hold is recorded before the state is set, so later refreshes respect it. Passing true
    // only lifts the hold: a row whose condition is false stays disabled. An unknown row is
    // ignored above.
    action->setProperty(kHeldByWindow, !enabled);
    action->setEnabled(enabled && conditionHolds(action));
}

// A row without a condition counts as allowed.
bool MainMenuHost::conditionHolds(QAction *action) const
{
    for (const auto &[a, condition] : m_conditions) {
        if (a == action)
            return condition();
    }
    return true;
}

baseform *MainMenuHost::activeForm() const
{
    QMdiSubWindow *sub = workspace()->activeSubWindow();
    return sub ? qobject_cast<baseform *>(sub->widget()) : nullptr;
}

// Actions deleted meanwhile read as null and are skipped. A condition must not call enableWhile,
// which would grow the list being walked.
void MainMenuHost::refreshMenuStates()
{
    for (const auto &[action, condition] : std::as_const(m_conditions)) {
        if (action)
            action->setEnabled(condition() && !action->property(kHeldByWindow).toBool());
    }
}

void MainMenuHost::clear()
{
    // The shortcuts belong to the main window, so emptying the menu bar would leave them. They go
    // first because their handlers hold the pads' actions.
    for (const QPointer<QObject> &shortcut : std::as_const(m_padShortcuts))
        delete shortcut.data();
    m_padShortcuts.clear();
    delete m_windowMenu;
    menuBar()->clear();
    // Clearing a menu bar does not delete its menus. Deleting a popup takes its child popups
    // along; their guarded pointers become null and a second delete does nothing, so the order
    // does not matter.
    for (const QPointer<QMenu> &menu : std::as_const(m_popups))
        delete menu.data();
    m_popups.clear();
    m_popupOrder.clear();
    m_conditions.clear();
    m_rows = MenuRows();
    menuBar()->show();
}

QMenu *MainMenuHost::newPopup(const QString &name, const QString &prompt, QWidget *parent)
{
    auto *menu = new QMenu(prompt, parent);
    menu->setObjectName(name);
    menu->setToolTipsVisible(true);
    // The enabling conditions are tested when the popup opens, as the menu system of the platform
    // tests its SKIP FOR conditions.
    connect(menu, &QMenu::aboutToShow, this, &MainMenuHost::refreshMenuStates);
    // The key is trimmed and in lower case, so " P_Help" is found as "p_help"; the list keeps the
    // name as given. Names must be unique, as a repeated one replaces the earlier entry.
    m_popups.insert(name.trimmed().toLower(), menu);
    m_popupOrder << name;
    return menu;
}

QMenu *MainMenuHost::addPad(const QString &prompt, const QString &popupName, const QKeySequence &shortcut)
{
    QMenu *menu = newPopup(popupName, prompt, menuBar());
    QAction *pad = menuBar()->addMenu(menu);
    if (!shortcut.isEmpty()) {
        auto *key = new QShortcut(shortcut, &m_window);
        // Focus goes to the menu bar first, then the pad is activated, so the arrow keys work from
        // there.
        connect(key, &QShortcut::activated, this, [this, pad] {
            menuBar()->setFocus(Qt::ShortcutFocusReason);
            menuBar()->setActiveAction(pad);
        });
        m_padShortcuts << key;
    }
    return menu;
}

QMenu *MainMenuHost::addSubPopup(const QString &name, const QString &prompt, QMenu *parent)
{
    QMenu *menu = newPopup(name, prompt, parent);
    parent->addMenu(menu);
    return menu;
}

QMenu *MainMenuHost::popup(const QString &name) const
{
    return m_popups.value(name.trimmed().toLower());
}

QStringList MainMenuHost::popupNames() const
{
    return m_popupOrder;
}

// The condition is tested at once, so the row is right before its popup first opens. It must not
// be empty, since calling an empty function throws. Give an action one condition: conditionHolds
// stops at the first, while a refresh applies each in turn.
void MainMenuHost::enableWhile(QAction *action, std::function<bool()> condition)
{
    action->setEnabled(condition());
    m_conditions.append({action, std::move(condition)});
}

} // namespace remit
