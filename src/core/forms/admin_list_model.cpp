/*
 * Shows the records of a work area as table rows, using a list of record numbers taken by reload.
 * Cell values are read from the source on each request, so edited fields appear on the next
 * repaint, while added, removed or reordered rows need another reload. The area is borrowed: bind
 * null before it goes away.
 */
#include "core/forms/admin_list_model.h"

#include "platform/xbase/work_area.h"

namespace remit {

void AdminListModel::bind(WorkArea *area)
{
    m_area = area;
    reload();
}

void AdminListModel::reload()
{
    beginResetModel();
    m_recnos.clear();
    if (m_area) {
        // The walk moves the area's current record; restoring the state keeps other users of the
        // cursor where they were.
        const WorkArea::State saved = m_area->saveState();
        for (m_area->goTop(); !m_area->eof(); m_area->skip(1))
            m_recnos << m_area->recno();
        m_area->restoreState(saved);
    }
    endResetModel();
}

int AdminListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent must yield 0.
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int AdminListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant AdminListModel::data(const QModelIndex &index, int role) const
{
    if (!m_area || role != Qt::DisplayRole || index.row() >= m_recnos.size())
        return {};
    const RecordSource &source = m_area->source();
    const qint64 recno = m_recnos.at(index.row());
    const auto field = [&](const char *name) { return source.value(recno, m_area->fieldIndex(QString::fromLatin1(name))); };
    switch (index.column()) {
    // The cast drops decimals, so the code shows as 7, not 7.0.
    case 0: return QString::number(qint64(field("v09__02").number()));
    case 1: return field("v09__03").text().trimmed();
    case 2: return field("v09__05").text().trimmed();
    case 3: return field("v09__07").text() == u"A" ? QStringLiteral("Админ") : QStringLiteral("Пользов.");
    default: return {};
    }
}

QVariant AdminListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList captions = {QStringLiteral("Код"), QStringLiteral("Логин"), QStringLiteral("ФИО"),
                                         QStringLiteral("Роль")};
    // A section outside the list yields an empty string.
    return captions.value(section);
}

} // namespace remit
