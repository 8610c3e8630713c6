#pragma once

#include "platform/xbase/value.h"

#include <QAbstractTableModel>

#include <vector>

namespace remit {

class WorkArea;
class smart_grid;

// A value as a grid cell shows it: numbers with their decimals and a zero as blank, dates as
// dd.mm.yyyy (the empty date blank), logicals .T. and .F., a null blank, text without its trailing
// blanks. `decimals` is the field's, -1 when unknown.
QString gridCellText(const Value &value, int decimals = -1);

// The rows of a smart grid's record source as a table model: the record numbers of the visible
// rows in the present order and filter, and the values read through from the source at each
// paint. No row is copied; a new order or filter is a new walk over the source.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(smart_grid &grid);

    // Walks the area again (its pointer, order and filter stay as they were); null for no rows.
    void reload(WorkArea *area);
    void clear() { reload(nullptr); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    qint64 recnoAt(int row) const;
    // The row showing that record, or -1.
    int rowOf(qint64 recno) const;
    const std::vector<qint64> &recnos() const { return m_recnos; }

    // The columns' captions, pictures, fonts or places changed.
    void refreshHeaders();
    void refreshColumns();

private:
    smart_grid &m_grid;
    std::vector<qint64> m_recnos;
};

} // namespace remit
