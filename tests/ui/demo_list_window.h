#pragma once

#include "ui/toolbar/cmdselrecord.h"
#include "ui/toolbar/select_records.h"
#include "ui/window/baseform.h"
#include "ui/window/edit_form.h"

#include <QAbstractTableModel>

class QLabel;
class QTableView;

namespace remit {
class txtbase;
}

namespace remit::test {

// The rows of a work area for a table view, in the area's order and filter.
class AreaModel : public QAbstractTableModel {
public:
    explicit AreaModel(WorkArea *area, QObject *parent = nullptr) : QAbstractTableModel(parent), m_area(area) {}
    void setArea(WorkArea *area);
    void reload();
    int rowCount(const QModelIndex & = {}) const override { return int(m_recnos.size()); }
    int columnCount(const QModelIndex & = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    qint64 recnoAt(int row) const { return m_recnos.value(row); }
    int rowOf(qint64 recno) const { return int(m_recnos.indexOf(recno)); }

private:
    WorkArea *m_area;
    QList<qint64> m_recnos;
};

// The add/edit dialog of the demonstration list: a name (pr01) and an amount (pr02).
class demo_edit_dialog : public edit_form {
    Q_OBJECT
public:
    demo_edit_dialog(const UiContext &context, aform *caller, const QString &mode);
    txtbase *txtName;
    txtbase *txtAmount;

protected:
    bool QueryUnload() override;
};

// A small list window over the cursor ListDemo (id, Flag_Sel, name, amount), built as every list
// window of the program is: toolbar, marking strip, add/edit dialog, its own keys.
class demo_list_window : public baseform {
    Q_OBJECT
public:
    explicit demo_list_window(const UiContext &context, int rows = 5);

    QTableView *grid;
    QLabel *lblMarked;
    select_records SRec;
    cmdselrecord *SelStrip;
    // Set before Init to make the window refuse to open.
    bool refuseToOpen = false;
    bool failInInit = false;
    int marked = 0;
    int reloads = 0;
    bool saveSucceeds = true;
    int undos = 0;

    bool Load() override;
    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Activate() override;
    void RefreshToolBars() override;
    void ReLoad() override;
    bool AddNew() override;
    void Edit() override;
    bool Delete() override;
    bool KeyPress(QKeyEvent *event) override;
    void Destroy() override;
    bool Save() override { return saveSucceeds; }
    void Undo() override { ++undos; }
    void RefreshForm() override;

    WorkArea &cursor() const;

private:
    void runDialog(const QString &mode);
    void recount();
    AreaModel *m_model = nullptr;
    int m_rows;
};

} // namespace remit::test
