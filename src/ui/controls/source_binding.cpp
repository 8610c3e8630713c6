/*
 * Passes a control's reads and writes to its source, looking up the control's form on each call,
 * so a binding may be made before the control is placed in a window.
 */
#include "ui/controls/source_binding.h"

#include "core/app/prompter.h"
#include "ui/window/aform.h"
#include "ui/window/key_preview.h"

namespace remit {

Value SourceBinding::read()
{
    const Value value = m_source.read(KeyPreviewFilter::formOf(m_control));
    // A null of type Logical keeps the earlier remembered value; a null of another type replaces
    // it.
    if (!value.isNull() || value.type() != Value::Type::Logical)
        m_like = value;
    return value;
}

bool SourceBinding::write(const Value &value)
{
    aform *form = KeyPreviewFilter::formOf(m_control);
    QString error;
    if (m_source.write(form, value, &error))
        return true;
    // Without a form or a prompter the refusal shows only in the false result.
    if (!error.isEmpty() && form && form->context().prompter) {
        MessageSpec request;
        request.text = error;
        request.caption = QStringLiteral("ОШИБКА!");
        request.icon = MsgIcon::Stop;
        form->context().prompter->message(request);
    }
    return false;
}

int SourceBinding::fieldWidth() const
{
    return m_source.fieldWidth(KeyPreviewFilter::formOf(m_control));
}

} // namespace remit
