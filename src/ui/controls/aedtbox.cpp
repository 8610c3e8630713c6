/*
 * Carries text between a multi-line editor and its bound source. The source is read into the box
 * when it is named or refreshed, and the text goes back when the focus leaves, provided it changed
 * since the last read or successful write.
 */
#include "ui/controls/aedtbox.h"

#include "ui/controls/control_text.h"
#include "ui/window/anchoring.h"
#include "ui/window/key_codes.h"

#include <QKeyEvent>

namespace remit {

aedtbox::aedtbox(QWidget *parent) : QPlainTextEdit(parent), m_binding(this)
{
    declareAnchoring(this);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_modified = true; });
}

void aedtbox::setControlSource(const QString &source)
{
    m_binding.setSource(source);
    refreshFromSource();
}

Value aedtbox::value() const
{
    return valueFromControlText(toPlainText(), m_binding.like());
}

void aedtbox::refreshFromSource()
{
    if (!m_binding.isSet())
        return;
    setPlainText(controlText(m_binding.read()));
    // setPlainText() emits textChanged, whose handler sets this flag, so it is cleared after the
    // text is in; otherwise a mere refresh would count as an edit.
    m_modified = false;
}

void aedtbox::storeToSource()
{
    // A refused write leaves the flag set, so the text is tried again at the next store.
    if (m_binding.isSet() && m_modified && m_binding.write(value()))
        m_modified = false;
}

void aedtbox::keyPressEvent(QKeyEvent *event)
{
    if (Mode_KeyPress) {
        if (event->text() == QStringLiteral("'") && m_binding.like().isText()) {
            insertPlainText(QStringLiteral("\""));
            event->accept();
            return;
        }
        if (isKey(event, KL_OPEN)) {
            focusNextChild();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void aedtbox::focusInEvent(QFocusEvent *event)
{
    OldValue = value();
    QPlainTextEdit::focusInEvent(event);
}

void aedtbox::focusOutEvent(QFocusEvent *event)
{
    storeToSource();
    QPlainTextEdit::focusOutEvent(event);
}

} // namespace remit
