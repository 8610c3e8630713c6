/*
 * Splits the name of a source once, in the constructor, and looks up what it stands for at each
 * access. read() and write() take the same path: first a field of a work area in the window's
 * session, unless the name is marked as a variable, then a variable that already exists.
 * fieldWidth() stops after the field.
 */
#include "ui/controls/control_source.h"

#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "ui/window/aform.h"

namespace remit {

namespace {

// The work area and field index a source names, or null.
WorkArea *fieldArea(const aform *form, const QString &alias, const QString &name, int *field)
{
    DataSession *session = form ? form->session() : nullptr;
    if (!session)
        return nullptr;
    WorkArea *area = alias.isEmpty() ? session->selected() : session->find(alias);
    if (!area)
        return nullptr;
    *field = area->fieldIndex(name);
    // When the field is missing, `*field` is already negative, so callers may use it only with a
    // non-null area.
    return *field >= 0 ? area : nullptr;
}

} // namespace

ControlSource::ControlSource(const QString &text) : m_text(text.trimmed())
{
    QString rest = m_text;
    // This prefix is tested before the dot, or "m.pr01" would be read as field pr01 of a cursor
    // called m.
    if (rest.startsWith(QStringLiteral("m."), Qt::CaseInsensitive)) {
        m_variableOnly = true;
        rest = rest.mid(2);
    } else if (const qsizetype dot = rest.indexOf(u'.'); dot > 0) {
        m_alias = rest.left(dot);
        rest = rest.mid(dot + 1);
    } else if (const qsizetype arrow = rest.indexOf(QStringLiteral("->")); arrow > 0) {
        // "alias->field" splits like "alias.field", with 2 skipping both characters of the arrow.
        // An arrow at position 0 is not split off, so an alias is never empty after a split.
        m_alias = rest.left(arrow);
        rest = rest.mid(arrow + 2);
    }
    m_name = rest.trimmed();
}

Value ControlSource::read(const aform *form) const
{
    if (!isSet() || !form)
        return {};
    if (!m_variableOnly) {
        int field = -1;
        if (WorkArea *area = fieldArea(form, m_alias, m_name, &field))
            return area->value(field);
        // A named alias is binding: when its cursor or field is missing, the result is null and
        // not a variable that happens to have the field's name.
        if (!m_alias.isEmpty())
            return {};
    }
    Vars *vars = form->context().vars;
    if (!vars || !vars->exists(m_name))
        return {};
    return vars->value(m_name);
}

bool ControlSource::write(const aform *form, const Value &value, QString *error) const
{
    if (!isSet() || !form)
        return false;
    // An XbaseError from the lookup, the replace or the assignment ends here as false, so a
    // refused value does not throw into the control's event handler.
    try {
        if (!m_variableOnly) {
            int field = -1;
            if (WorkArea *area = fieldArea(form, m_alias, m_name, &field)) {
                area->replace(field, value);
                return true;
            }
            if (!m_alias.isEmpty())
                return false;
        }
        Vars *vars = form->context().vars;
        // A control never creates a variable: it edits the one its caller declared.
        if (!vars || !vars->exists(m_name))
            return false;
        vars->assign(m_name, value);
        return true;
    } catch (const XbaseError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

int ControlSource::fieldWidth(const aform *form) const
{
    if (m_variableOnly || !isSet())
        return 0;
    int field = -1;
    if (WorkArea *area = fieldArea(form, m_alias, m_name, &field))
        return area->schema().at(field).width;
    return 0;
}

} // namespace remit
