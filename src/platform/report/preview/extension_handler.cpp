/*
 * Copies the preview window's caption to its toolbar, at once if the toolbar is visible and again
 * whenever it is shown.
 */
#include "platform/report/preview/extension_handler.h"

#include <QEvent>
#include <QToolBar>

namespace remit {

void ExtensionHandler::PreviewForm_Assign(QWidget *previewform)
{
    // A second assignment must first leave the old toolbar, or its events would still arrive here.
    if (m_toolbar)
        m_toolbar->removeEventFilter(this);
    m_previewform = previewform;
    m_toolbar = nullptr;
    if (!previewform)
        return;
    if (auto *bar = previewform->findChild<QToolBar *>()) {
        m_toolbar = bar;
        bar->installEventFilter(this);
        if (bar->isVisible())
            STB_Handler();
    }
}

void ExtensionHandler::STB_Handler()
{
    if (!m_toolbar || !m_previewform)
        return;
    m_toolbar->setWindowTitle(m_previewform->windowTitle());
    m_toolbar->update();
}

bool ExtensionHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_toolbar && event->type() == QEvent::Show)
        STB_Handler();
    // The event is only observed, so the toolbar still handles it as usual.
    return QObject::eventFilter(watched, event);
}

} // namespace remit
