/*
 * Lends a helper a reference table for the life of one object. The constructor borrows an open
 * area or opens the file, and the destructor closes only what was opened here before selecting the
 * earlier area again. Searches walk the source by record number.
 */
#include "core/lookups/lookup_table.h"

#include "platform/xbase/session/work_area.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

QString TableAccess::pathOf(const QString &name) const
{
    QString base = basePath;
    // A separator is added only where one is missing: BASE and v01 give BASE\v01.dbf, while an
    // empty base leaves v01.dbf.
    if (!base.isEmpty() && !base.endsWith(u'\\') && !base.endsWith(u'/'))
        base += u'\\';
    return base + name + QStringLiteral(".dbf");
}

LookupTable::LookupTable(const TableAccess &access, const QString &name)
    : m_session(access.session), m_selected(access.session.selectedNumber())
{
    m_area = m_session.find(name);
    if (!m_area) {
        m_area = &m_session.use(access.pathOf(name), name, UseMode::Shared, false);
        m_opened = true;
    }
}

LookupTable::~LookupTable()
{
    if (m_opened)
        m_session.close(m_area->alias());
    m_session.select(m_selected);
}

int LookupTable::field(const QString &name) const
{
    const int i = source().schema().indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

qint64 LookupTable::find(const std::function<bool(const Record &)> &match) const
{
    RecordSource &src = source();
    const bool hideDeleted = m_area->deletedHidden();
    const qint64 count = src.recordCount();
    // Record numbers start at 1, which leaves 0 free for "none".
    for (qint64 r = 1; r <= count; ++r) {
        if (hideDeleted && src.isDeleted(r))
            continue;
        if (match(src.read(r)))
            return r;
    }
    return 0;
}

bool sameText(const Value &stored, const QString &wanted)
{
    return !stored.isNull() && stored.text().trimmed() == wanted.trimmed();
}

} // namespace remit
