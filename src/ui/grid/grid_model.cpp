/*
 * Shows a grid's record source to Qt's views while holding nothing but record numbers. reload
 * fetches the numbers from the work area; data maps a row to its number and asks the grid for the
 * value, the column settings and the background. Columns belong to the grid, so after a change to
 * them the grid's side must call refreshHeaders or refreshColumns for the views to notice.
 */
#include "ui/grid/grid_model.h"

#include "platform/xbase/eval/picture_format.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/work_area.h"
#include "ui/grid/grid_pictures.h"
#include "ui/grid/smart_grid.h"

#include <QFont>

#include <algorithm>

namespace remit {

QString gridCellText(const Value &value, int decimals)
{
    if (value.isNull())
        return {};
    switch (value.type()) {
    case Value::Type::Number:
    case Value::Type::Currency: {
        const double n = value.number();
        // The test comes before rounding and applies to an exact zero only.
        if (n == 0)
            return {};
        // The field's decimals win, then those the value carries, then effectiveDecimals. A field
        // with 2 decimals thus asks for two places even for the number 5.
        int places = decimals >= 0 ? decimals : value.decimals();
        if (places < 0)
            places = effectiveDecimals(value);
        return fixedNumber(n, places);
    }
    case Value::Type::Date: return value.date().isValid() ? dateText(value.date()) : QString();
    case Value::Type::DateTime: return value.dateTime().isValid() ? dateTimeText(value.dateTime()) : QString();
    case Value::Type::Logical: return value.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case Value::Type::Binary: return {};
    default: break;
    }
    QString text = value.text();
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

GridModel::GridModel(smart_grid &grid) : QAbstractTableModel(&grid), m_grid(grid) {}

void GridModel::reload(WorkArea *area)
{
    // Views may not use the model between begin and end, so endResetModel has to run when the walk
    // throws as well. The numbers are cleared first, which leaves an empty table after a failure
    // while the exception goes on to the caller.
    beginResetModel();
    m_recnos.clear();
    try {
        if (area)
            m_recnos = area->visibleRecnos();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_recnos.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.ColumnCount();
}

qint64 GridModel::recnoAt(int row) const
{
    // A row outside the table, -1 included, gives 0 instead of a record number.
    return row >= 0 && row < int(m_recnos.size()) ? m_recnos[size_t(row)] : 0;
}

int GridModel::rowOf(qint64 recno) const
{
    // This is a linear search, so its cost grows with the number of visible rows.
    const auto it = std::find(m_recnos.begin(), m_recnos.end(), recno);
    return it == m_recnos.end() ? -1 : int(it - m_recnos.begin());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_recnos.size()) || index.column() >= m_grid.ColumnCount())
        return {};
    const SColumn &c = m_grid.column(index.column());
    const qint64 recno = m_recnos[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        WorkArea *area = m_grid.area();
        // The mask is used for numbers only; other values fall through to gridCellText. A masked
        // zero therefore takes the picture's form and is not blanked by gridCellText.
        if (!c.InputMask.isEmpty()) {
            const Value v = m_grid.columnValue(recno, c);
            if (v.isNumeric()) {
                const DataSession *session = m_grid.session();
                return formatPicture(v, c.InputMask, session ? session->settings() : SessionSettings()).trimmed();
            }
        }
        const int field = m_grid.fieldOf(c);
        // A column without a field of its own in the area gets -1, which lets gridCellText choose
        // the decimals from the value.
        const int decimals = area && field >= 0 ? area->schema().at(field).decimals : -1;
        return gridCellText(m_grid.columnValue(recno, c), decimals);
    }
    case Qt::TextAlignmentRole: {
        const Value v = m_grid.columnValue(recno, c);
        return int((v.isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::FontRole: {
        QFont font(c.Font.name);
        // Qt rejects point sizes of zero or less, so an unset size becomes 1.
        font.setPointSize(qMax(1, c.Font.size));
        font.setBold(c.Font.bold);
        font.setItalic(c.Font.italic);
        return font;
    }
    case Qt::BackgroundRole: return m_grid.rowBackground(recno);
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid.ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const SHeader &h = m_grid.column(section).SHeader1;
    switch (role) {
    case Qt::DisplayRole: return h.Caption;
    case Qt::ForegroundRole: return h.ForeColor;
    case Qt::DecorationRole: return h.Picture.isEmpty() ? QVariant() : QVariant(gridPicture(h.Picture));
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter | Qt::TextWordWrap);
    case Qt::FontRole: {
        const SColumn &c = m_grid.column(section);
        QFont font(c.Font.name);
        font.setPointSize(qMax(1, c.Font.size));
        return font;
    }
    default: return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::refreshHeaders()
{
    // Without columns the last section would be -1, which is no valid range to announce.
    if (m_grid.ColumnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_grid.ColumnCount() - 1);
}

void GridModel::refreshColumns()
{
    // The empty reset makes the views read the column count and contents anew. The record numbers
    // stay, but views drop their current cell and selection.
    beginResetModel();
    endResetModel();
}

} // namespace remit
