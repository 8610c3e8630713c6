#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

namespace remit {

// The "Окно" pad of the main menu: arrange, cascade and cycle through the windows, and one bar per
// open list window. The pad is there exactly while at least one window is registered.
class WindowMenu : public QObject {
    Q_OBJECT
public:
    // `beforeTitle`: the title of the pad "Окно" goes before (the help pad); at the end when missing.
    WindowMenu(QMenuBar *bar, QMdiArea *workspace, const QString &beforeTitle = QStringLiteral("Помощь"));
    ~WindowMenu() override;

    bool exists() const { return m_popup != nullptr; }
    QMenu *popup() const { return m_popup; }
    // The bar numbers in popup order; the platform's own bars are negative.
    QList<int> barNumbers() const;
    QAction *bar(int number) const;

    // Adds a bar for `window` with the first 50 characters of `caption`; returns its number.
    // Choosing it brings that window to the front.
    int addWindow(QWidget *window, const QString &caption);
    void removeWindow(int number);
    void setChecked(int number, bool checked);

private:
    void createPopup();
    void removePopup();
    void activate(QWidget *window);

    QPointer<QMenuBar> m_bar;
    QPointer<QMdiArea> m_workspace;
    QString m_beforeTitle;
    QPointer<QMenu> m_popup;
    QPointer<QShortcut> m_altW;
};

} // namespace remit
