#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace remit {

class WorkArea;

// The four columns of the users list over the cursor ListUsers, its visible rows in its order:
// "Код", "Логин", "ФИО" and "Роль" ("Админ" for the role exactly "A", else "Пользов.").
class AdminListModel : public QAbstractTableModel {
public:
    explicit AdminListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Binds the model to `area` (null unbinds) and reads its rows.
    void bind(WorkArea *area);
    void reload();
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    qint64 recnoAt(int row) const { return m_recnos.value(row); }
    int rowOf(qint64 recno) const { return int(m_recnos.indexOf(recno)); }

private:
    WorkArea *m_area = nullptr;
    QList<qint64> m_recnos;
};

} // namespace remit
