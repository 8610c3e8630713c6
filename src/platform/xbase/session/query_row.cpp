/*
 * Finds a column of a joined row by source number, by alias and field, or by name alone. The
 * lookups end in valueAt(), which reads the row the source's area stands on now, so the areas must
 * be in place before a value is asked for.
 */
#include "platform/xbase/session/query.h"

#include "platform/xbase/xbase_error.h"

namespace remit {

int QueryRow::sourceOf(const QString &alias) const
{
    for (size_t i = 0; i < m_areas.size(); ++i) {
        if (m_areas[i]->hasAlias(alias))
            return int(i);
    }
    throw XbaseError(XbaseError::AliasNotFound,
                     QStringLiteral("Alias '%1' is not found.").arg(alias.trimmed().toUpper()));
}

Value QueryRow::valueAt(int source, int field) const
{
    const WorkArea &a = *m_areas.at(size_t(source));
    // An unmatched source gives a null of the field's type, whatever row its area stands on.
    if (!m_matched.at(size_t(source)))
        return Value::null(a.schema().at(field).valueType());
    return a.value(field);
}

Value QueryRow::value(const QString &alias, const QString &field) const
{
    const int source = sourceOf(alias);
    const int index = m_areas[size_t(source)]->fieldIndex(field);
    if (index < 0)
        throw XbaseError(
            XbaseError::FieldNotFound,
            QStringLiteral("Variable '%1.%2' is not found.").arg(alias.trimmed().toUpper(), field.trimmed().toUpper()));
    return valueAt(source, index);
}

Value QueryRow::value(const QString &name) const
{
    const qsizetype dot = name.indexOf(u'.');
    // Only the first dot splits, and a leading dot does not count as an empty alias.
    if (dot > 0)
        return value(name.left(dot), name.mid(dot + 1));
    // When several sources have the field, the first one wins without an error.
    for (size_t i = 0; i < m_areas.size(); ++i) {
        const int index = m_areas[i]->fieldIndex(name);
        if (index >= 0)
            return valueAt(int(i), index);
    }
    throw XbaseError(XbaseError::FieldNotFound,
                     QStringLiteral("Variable '%1' is not found.").arg(name.trimmed().toUpper()));
}

bool QueryRow::tryValue(const QString &alias, const QString &field, Value *out) const
{
    for (size_t i = 0; i < m_areas.size(); ++i) {
        if (!alias.isEmpty() && !m_areas[i]->hasAlias(alias))
            continue;
        const int index = m_areas[i]->fieldIndex(field);
        if (index >= 0) {
            *out = valueAt(int(i), index);
            return true;
        }
        // The first area with the alias decides; only an empty alias goes on to the next. On
        // false, *out is left untouched.
        if (!alias.isEmpty())
            return false;
    }
    return false;
}

const WorkArea &QueryRow::area(const QString &alias) const
{
    return *m_areas[size_t(sourceOf(alias))];
}

} // namespace remit
