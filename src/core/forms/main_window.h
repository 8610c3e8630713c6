#pragma once

#include <QMainWindow>

class QMdiArea;

namespace remit {

// The program's main window: the menus above, the child windows inside its workspace.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    QMdiArea *workspace() const { return m_workspace; }

private:
    QMdiArea *m_workspace;
};

} // namespace remit
