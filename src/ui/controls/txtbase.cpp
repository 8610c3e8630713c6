#include "ui/controls/txtbase.h"

#include "ui/controls/control_text.h"
#include "ui/window/key_codes.h"

#include <QApplication>
#include <QKeyEvent>

namespace remit {

txtbase::txtbase(QWidget *parent) : vtxt(parent), m_binding(this)
{
    applyEnabledColours();
    // The toolkit forgets that the operator typed when a validator rewrites the text (into capitals,
    // say), and the box would then store nothing.
    connect(this, &QLineEdit::textEdited, this, [this] { setModified(true); });
}

void txtbase::setControlSource(const QString &source)
{
    m_binding.setSource(source);
    refreshFromSource();
}

Value txtbase::value() const
{
    return valueFromControlText(text(), m_binding.like());
}

void txtbase::refreshFromSource()
{
    if (!m_binding.isSet())
        return;
    m_refreshing = true;
    const Value v = m_binding.read();
    if (const int width = m_binding.fieldWidth(); width > 0 && m_binding.like().type() == Value::Type::Char)
        setMaxLength(width);
    setText(controlText(v));
    m_refreshing = false;
}

void txtbase::storeToSource()
{
    if (!m_binding.isSet() || m_refreshing || !isModified())
        return;
    if (m_binding.write(value()))
        setModified(false);
}

void txtbase::applyEnabledColours()
{
    // Enabling stores the window background as the disabled colour; disabling stores the system's
    // menu colour, whatever colour the window's design gave.
    const QPalette system = QApplication::palette();
    m_disabledBackColor = isEnabled() ? system.color(QPalette::Active, QPalette::Base)
                                      : QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window);
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::Base, m_disabledBackColor);
    setPalette(pal);
}

void txtbase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        applyEnabledColours();
    vtxt::changeEvent(event);
}

void txtbase::keyPressEvent(QKeyEvent *event)
{
    if (isKey(event, KL_OPEN)) {
        storeToSource();
        focusNextChild();
        event->accept();
        return;
    }
    vtxt::keyPressEvent(event);
}

void txtbase::focusOutEvent(QFocusEvent *event)
{
    storeToSource();
    vtxt::focusOutEvent(event);
}

} // namespace remit
