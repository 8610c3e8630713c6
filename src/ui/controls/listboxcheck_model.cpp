/*
 * Keeps a check-list's rows, texts and pictures in three parallel lists, so an index means the
 * same item in each. Loading replaces all three; marking then goes through one setter that changes
 * a row's mark and picture together. Loops stop at the item count, not at the size of the row
 * list, because an empty list still holds one placeholder row.
 */
#include "ui/controls/listboxcheck_model.h"

namespace remit {

void ListBoxCheckModel::clear()
{
    m_rows = {ItemSel{Value(0), 0, 0}};
    m_texts.clear();
    m_pictures.clear();
    m_count = 0;
}

void ListBoxCheckModel::load(const QList<Item> &items)
{
    clear();
    if (items.isEmpty())
        return;
    m_rows.clear();
    for (const Item &item : items) {
        m_rows.append(ItemSel{item.key, 0, item.readOnly ? 1 : 0});
        m_texts.append(item.text);
        m_pictures.append(Picture::Box);
    }
    m_count = int(items.size());
}

void ListBoxCheckModel::setChecked(int index, bool checked, Picture picture)
{
    m_rows[index].checked = checked ? 1 : 0;
    m_pictures[index] = picture;
}

void ListBoxCheckModel::SelAll()
{
    for (int i = 0; i < m_count; ++i) {
        if (m_rows[i].readOnly == 0)
            setChecked(i, true, Picture::CheckBox);
    }
}

void ListBoxCheckModel::ResAll()
{
    for (int i = 0; i < m_count; ++i) {
        if (m_rows[i].readOnly == 0)
            setChecked(i, false, Picture::Box);
    }
}

void ListBoxCheckModel::ReversAll()
{
    // A read-only item can become checked here but is not unchecked again, so inverting twice
    // restores the other items and leaves that one checked.
    for (int i = 0; i < m_count; ++i) {
        if (m_rows[i].checked == 0)
            setChecked(i, true, Picture::CheckBox);
        else if (m_rows[i].readOnly == 0)
            setChecked(i, false, Picture::Box);
    }
}

void ListBoxCheckModel::SetItem(const Value &key)
{
    if (key.isNull() || !key.isNumeric())
        return;
    for (int i = 0; i < m_count; ++i) {
        const Value &k = m_rows[i].key;
        if (!k.isNull() && k.isNumeric() && k.number() == key.number()) {
            // Unlike toggle, this also checks a read-only item, and BoxZ is the picture that tells
            // it apart.
            setChecked(i, true, m_rows[i].readOnly ? Picture::BoxZ : Picture::CheckBox);
            return;
        }
    }
}

bool ListBoxCheckModel::toggle(int index)
{
    if (index < 0 || index >= m_count || m_rows[index].readOnly != 0)
        return false;
    const bool checked = m_rows[index].checked == 0;
    setChecked(index, checked, checked ? Picture::CheckBox : Picture::Box);
    return true;
}

bool ListBoxCheckModel::OnMoveItem(int, int, int nCurrentIndex, int nMoveBy)
{
    // The list counts from 1 and the rows from 0: nCurrentIndex 3 with nMoveBy -2 gives from 2 and
    // to 0, so the third item becomes the first and the two before it slide down.
    const int from = nCurrentIndex - 1;
    const int to = from + nMoveBy;
    if (from < 0 || from >= m_count || to < 0 || to >= m_count || nMoveBy == 0)
        return false;
    // The list moves the item and shifts the ones between; so do the marks (for a move by one
    // place this is the exchange of the two rows).
    m_rows.move(from, to);
    m_texts.move(from, to);
    m_pictures.move(from, to);
    return true;
}

} // namespace remit
