#pragma once

#include "ui/window/baseform.h"
#include "ui/window/window_host.h"
#include "ui/window/window_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace remit::test {

// A main window for the window tests: a workspace, a menu bar with "Справочники" (popup p_Sprav,
// whose bar 3 plays a menu row of v02) and "Помощь", and the "Окно" pad the windows add.
class TestHost : public QMainWindow, public WindowHost {
public:
    TestHost() : m_workspace(new QMdiArea(this))
    {
        setCentralWidget(m_workspace);
        resize(1000, 700);
        QMenu *sprav = menuBar()->addMenu(QStringLiteral("&Справочники"));
        row = sprav->addAction(QStringLiteral("Демонстрационный список"));
        m_rows.add(QStringLiteral("p_Sprav"), 3, row);
        menuBar()->addMenu(QStringLiteral("&Помощь"));
        m_windowMenu = new WindowMenu(menuBar(), m_workspace);
    }

    ~TestHost() override { baseform::releaseAll(m_workspace); }

    QWidget *mainWindow() const override { return const_cast<TestHost *>(this); }
    QMdiArea *workspace() const override { return m_workspace; }
    WindowMenu *windowMenu() override { return m_windowMenu; }
    void setMenuRowEnabled(const QString &popup, int bar, bool enabled) override
    {
        m_rows.setEnabled(popup, bar, enabled);
    }
    void refreshMenuStates() override { ++menuRefreshes; }

    // The titles of the menu bar's pads in order.
    QStringList padTitles() const
    {
        QStringList titles;
        for (QAction *a : menuBar()->actions())
            titles << a->text().remove(u'&');
        return titles;
    }

    QAction *row = nullptr;
    int menuRefreshes = 0;

private:
    QMdiArea *m_workspace;
    MenuRows m_rows;
    WindowMenu *m_windowMenu;
};

} // namespace remit::test
