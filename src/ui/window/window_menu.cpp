/*
 * Puts a popup into the menu bar on demand and keeps a numbered, checkable action in it for a
 * registered window. addWindow builds the popup if there is none, gets a number from
 * window_bars::next and returns it; removeWindow and setChecked find the action again by that
 * number through bar(). The numbers live in the actions' data, so the popup itself is the
 * register. Removing a bar can take the whole popup down, and the next addWindow then builds a new
 * one.
 */
#include "ui/window/window_menu.h"

#include "ui/window/window_bar_numbers.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace remit {

namespace {

constexpr int kPromptLength = 50;

// An action without data reads as 0, because toInt() on an empty QVariant gives 0.
int numberOf(const QAction *action)
{
    return action->data().toInt();
}

// The subwindow that shows `window` in the workspace, or null.
QMdiSubWindow *subWindowOf(QWidget *window)
{
    for (QWidget *w = window; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    }
    return nullptr;
}

} // namespace

WindowMenu::WindowMenu(QMenuBar *bar, QMdiArea *workspace, const QString &beforeTitle)
    : QObject(bar), m_bar(bar), m_workspace(workspace), m_beforeTitle(beforeTitle)
{}

WindowMenu::~WindowMenu()
{
    // The popup and the shortcut are children of the bar and its window, not of this object, so
    // they have to be deleted by hand.
    removePopup();
}

QList<int> WindowMenu::barNumbers() const
{
    QList<int> numbers;
    if (m_popup) {
        for (const QAction *action : m_popup->actions())
            numbers << numberOf(action);
    }
    return numbers;
}

QAction *WindowMenu::bar(int number) const
{
    if (!m_popup)
        return nullptr;
    for (QAction *action : m_popup->actions()) {
        if (numberOf(action) == number)
            return action;
    }
    return nullptr;
}

void WindowMenu::createPopup()
{
    m_popup = new QMenu(QStringLiteral("&Окно"), m_bar);
    m_popup->menuAction()->setStatusTip(QStringLiteral("Выбор активного окна"));
    QAction *before = nullptr;
    // The access-key mark is dropped before comparing, so a pad "&Помощь" matches "Помощь".
    // Without a match `before` stays null and insertMenu appends.
    for (QAction *pad : m_bar->actions()) {
        if (QString(pad->text()).remove(u'&') == m_beforeTitle) {
            before = pad;
            break;
        }
    }
    m_bar->insertMenu(before, m_popup);

    auto platformBar = [this](const QString &prompt, int number, auto slot) {
        QAction *action = m_popup->addAction(prompt);
        action->setData(number);
        connect(action, &QAction::triggered, m_workspace, slot);
        return action;
    };
    platformBar(QStringLiteral("Упорядочить все окна"), -1, &QMdiArea::tileSubWindows);
    platformBar(QStringLiteral("Каскадное расположение"), -2, &QMdiArea::cascadeSubWindows);
    // Separators carry numbers too, so a fresh popup lists -1, -2, 3, -3, 5.
    m_popup->addSeparator()->setData(3);
    QAction *cycle = platformBar(QStringLiteral("Цикл по окнам"), -3, &QMdiArea::activateNextSubWindow);
    cycle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    cycle->setShortcutContext(Qt::ApplicationShortcut);
    m_popup->addSeparator()->setData(5);

    // Alt+W opens the pad, as its access key О does.
    m_altW = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_W), m_bar->window());
    connect(m_altW, &QShortcut::activated, this, [this] {
        if (m_popup && m_bar)
            m_bar->setActiveAction(m_popup->menuAction());
    });
}

void WindowMenu::removePopup()
{
    // Deleting clears the QPointers, which is how exists() and the next addWindow see that the pad
    // is gone.
    delete m_altW.data();
    if (m_popup) {
        if (m_bar)
            m_bar->removeAction(m_popup->menuAction());
        delete m_popup.data();
    }
}

int WindowMenu::addWindow(QWidget *window, const QString &caption)
{
    if (!m_bar)
        return 0;
    if (!m_popup)
        createPopup();
    const int number = window_bars::next(barNumbers());
    QAction *action = m_popup->addAction(caption.left(kPromptLength));
    action->setData(number);
    action->setCheckable(true);
    // Each bar knows its own window: two windows of one kind each get theirs.
    QPointer<QWidget> target(window);
    // The QPointer turns null when the window is destroyed, so choosing a stale bar does nothing.
    connect(action, &QAction::triggered, this, [this, target] {
        if (target)
            activate(target);
    });
    return number;
}

void WindowMenu::removeWindow(int number)
{
    if (QAction *action = bar(number)) {
        m_popup->removeAction(action);
        // removeAction only detaches the action; the popup would still own it.
        delete action;
    }
    // The count includes the popup's own three bars and two separators, so 5 remain when no window
    // is left.
    if (m_popup && window_bars::popupIsDone(int(m_popup->actions().size())))
        removePopup();
}

void WindowMenu::setChecked(int number, bool checked)
{
    if (QAction *action = bar(number))
        action->setChecked(checked);
}

void WindowMenu::activate(QWidget *window)
{
    if (QMdiSubWindow *sub = subWindowOf(window)) {
        sub->show();
        sub->raise();
        if (m_workspace)
            m_workspace->setActiveSubWindow(sub);
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace remit
