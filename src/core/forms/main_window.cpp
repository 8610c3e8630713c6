/*
 * Builds a 1024 by 720 window filled by an MDI area whose scroll bars appear only when child
 * windows reach past its edges.
 */
#include "core/forms/main_window.h"

#include "core/build_constants.h"

#include <QMdiArea>

namespace remit {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_workspace(new QMdiArea(this))
{
    setWindowTitle(NAME_MAIN_WINDOW);
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_workspace);
    resize(1024, 720);
}

} // namespace remit
