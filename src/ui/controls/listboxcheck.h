#pragma once

#include "ui/controls/listboxcheck_model.h"
#include "ui/controls/plain_controls.h"

class QMenu;

namespace remit {

// The check-list box: the rows of a cursor as items, each with a check mark kept in `ItemSel`. A
// click (or a double click, with click_or_dblclick), Space or Insert toggles the current item,
// "+", "-" and "*" mark all, unmark all and invert, and a right click offers the same three.
// Read-only items are never unchecked by the user.
class listboxcheck : public vlst {
    Q_OBJECT
public:
    explicit listboxcheck(QWidget *parent = nullptr);

    QString SrcAlias;
    QString SrcField;      // expression over the cursor: an item's text
    QString KeyF;          // expression: an item's key
    QString FieldReadOnly; // expression: non-zero for an item the user may not change
    bool click_or_dblclick = false;

    // Fills the list from the cursor, from its first row in its order; the cursor's pointer and
    // the session's current cursor come back as they were. An open cursor at its end gives no items.
    void Init();
    int NumLstItm() const { return m_model.NumLstItm(); }
    const QList<ListBoxCheckModel::ItemSel> &ItemSel() const { return m_model.itemSel(); }
    const ListBoxCheckModel &marks() const { return m_model; }

    void SelAll();
    void ResAll();
    void ReversAll();
    void SetItem(const Value &key);
    void OnMoveItem(int nSource, int nShift, int nCurrentIndex, int nMoveBy);
    // The right-click menu, built but not run; the caller owns it.
    QMenu *shortcutMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void toggleCurrent();
    void showMarks();
    ListBoxCheckModel m_model;
    bool m_syncing = false;
};

} // namespace remit
