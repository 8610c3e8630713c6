/*
 * Keeps menu actions under a text key made of popup name and bar number, so callers can enable a
 * row without holding its action.
 */
#include "ui/window/window_host.h"

#include <QAction>

namespace remit {

// " File " with bar 3 becomes "file#3".
QString MenuRows::keyOf(const QString &popup, int bar)
{
    return popup.trimmed().toLower() + u'#' + QString::number(bar);
}

void MenuRows::add(const QString &popup, int bar, QAction *action)
{
    m_rows.insert(keyOf(popup, bar), action);
}

QAction *MenuRows::find(const QString &popup, int bar) const
{
    // An unknown row and a deleted action both give null.
    return m_rows.value(keyOf(popup, bar));
}

void MenuRows::setEnabled(const QString &popup, int bar, bool enabled) const
{
    if (QAction *action = find(popup, bar))
        action->setEnabled(enabled);
}

} // namespace remit
