#pragma once

#include "platform/xbase/value.h"

#include <QList>
#include <QString>

namespace remit {

// The check marks of a check-list box, kept beside its items: one `ItemSel` row per item, in list
// order, with the item's key, whether it is checked and whether the user may change it.
class ListBoxCheckModel {
public:
    enum class Picture { Box, CheckBox, BoxZ }; // box, checkbx, BoxZ

    struct ItemSel {
        Value key;
        int checked = 0;
        int readOnly = 0;
        bool operator==(const ItemSel &) const = default;
    };

    struct Item {
        QString text;
        Value key;
        bool readOnly = false;
    };

    // No items: `ItemSel` holds one row of zeros and `NumLstItm` is 0.
    void clear();
    // Every item unchecked, with the picture of an unchecked item (read-only ones too).
    void load(const QList<Item> &items);

    int NumLstItm() const { return m_count; }
    // The rows the owning window reads; one row of zeros when there are no items.
    const QList<ItemSel> &itemSel() const { return m_rows; }
    QString text(int index) const { return m_texts.value(index); }
    Picture picture(int index) const { return m_pictures.value(index, Picture::Box); }
    bool isChecked(int index) const { return index >= 0 && index < m_count && m_rows[index].checked == 1; }

    void SelAll();
    void ResAll();
    void ReversAll();
    // Checks the first item whose key equals `key`; only a numeric key is looked for.
    void SetItem(const Value &key);
    // What a click, Space or Insert does to the item at `index` (0-based): it changes unless it is
    // read-only or outside the list. True when it changed.
    bool toggle(int index);
    // The user moved the item at `nCurrentIndex` (1-based, as the list reports it) by `nMoveBy`
    // places; the marks move with it. A target outside the list changes nothing.
    bool OnMoveItem(int nSource, int nShift, int nCurrentIndex, int nMoveBy);

private:
    void setChecked(int index, bool checked, Picture picture);

    QList<ItemSel> m_rows{ItemSel{Value(0), 0, 0}};
    QList<QString> m_texts;
    QList<Picture> m_pictures;
    int m_count = 0;
};

} // namespace remit
