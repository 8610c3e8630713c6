/*
 * Keeps a check box and its bound source equal in both directions: a refresh sets the mark from
 * the source, and a toggle outside a refresh is written at once, without waiting for the focus to
 * leave.
 */
#include "ui/controls/basecheckbox.h"

#include "ui/window/anchoring.h"
#include "ui/window/key_codes.h"

#include <QKeyEvent>

namespace remit {

basecheckbox::basecheckbox(QWidget *parent) : QCheckBox(parent), m_binding(this)
{
    declareAnchoring(this);
    connect(this, &QCheckBox::toggled, this, [this] {
        if (!m_refreshing)
            storeToSource();
    });
}

void basecheckbox::setControlSource(const QString &source)
{
    m_binding.setSource(source);
    refreshFromSource();
}

void basecheckbox::refreshFromSource()
{
    if (!m_binding.isSet())
        return;
    // setChecked() emits toggled when the mark changes; this flag stops the handler from writing
    // back during a read, which would turn a numeric 5 into 1.
    m_refreshing = true;
    const Value v = m_binding.read();
    setChecked(v.isNumeric() ? v.number() != 0 : v.logical());
    m_refreshing = false;
}

void basecheckbox::storeToSource()
{
    if (!m_binding.isSet())
        return;
    if (m_binding.like().isNumeric())
        m_binding.write(Value(isChecked() ? 1 : 0));
    else
        m_binding.write(Value(isChecked()));
}

void basecheckbox::keyPressEvent(QKeyEvent *event)
{
    if (isKey(event, KL_OPEN)) {
        focusNextChild();
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

} // namespace remit
