/*
 * Turns header clicks into index tags on the record source and keeps the sort state that describes
 * them. A click works out a key from the columns' places and directions, asks the target to build
 * or reuse a tag, and records the key once the target has taken it. Total_Key_Index, m_key,
 * Count_Column_Index and the columns' Order_Number and Order_Direct describe one order and have to
 * change together. Clicks number places from 1, and 0 means unsorted. When a build is refused
 * inside a click, Refusal unwinds to setOrder, which puts the earlier state back.
 */
#include "ui/grid/rules/grid_sort_state.h"

namespace remit {

namespace {

// The engine refused a key: the step stops and its changes are undone.
struct Refusal {};

} // namespace

GridSort::GridSort(GridColumns &columns, SortTarget &target, std::function<KeyKind(const SColumn &)> kindOf)
    : m_columns(columns), m_target(target), m_kindOf(std::move(kindOf))
{}

GridSort::Snapshot GridSort::snapshot() const
{
    Snapshot s{Total_Key_Index, Count_Column_Index, {}};
    for (const auto &c : m_columns)
        s.columns.emplace_back(c->Order_Number, c->Order_Direct);
    return s;
}

// Columns are matched by position, so the column list must not change between snapshot and
// restore. m_key needs no copy, because both click paths assign it only after the build that can
// throw.
void GridSort::restore(const Snapshot &s)
{
    Total_Key_Index = s.total;
    Count_Column_Index = s.count;
    for (size_t i = 0; i < m_columns.size() && i < s.columns.size(); ++i) {
        m_columns[i]->Order_Number = s.columns[i].first;
        m_columns[i]->Order_Direct = s.columns[i].second;
    }
}

SortKeyPiece GridSort::keyOf(const SColumn &column, bool descending, KeyStyle style) const
{
    return columnSortKey(column, m_kindOf(column), descending, style);
}

SColumn *GridSort::atPlace(int place) const
{
    for (const auto &c : m_columns) {
        if (c->Order_Number == place)
            return c.get();
    }
    return nullptr;
}

void GridSort::leave(SColumn &column)
{
    column.Order_Number = 0;
    column.Order_Direct.clear();
}

// The tag is put in force only once it is built, so a refused key leaves the record source in its
// present order.
bool GridSort::build(const QString &name, const SortKey &key, bool descending)
{
    if (!m_target.buildTag(name, key))
        return false;
    m_target.useTag(name, descending);
    return true;
}

// With one column at place 1 ascending and another at place 2 descending, the key is the first
// one's ascending piece followed by the second's descending piece. A place no column holds is
// skipped.
SortKey GridSort::compositeKey() const
{
    SortKey key;
    for (int place = 1; place <= Count_Column_Index; ++place) {
        if (const SColumn *c = atPlace(place))
            key.pieces << keyOf(*c, c->Order_Direct == u"D", KeyStyle::Composite);
    }
    return key;
}

// Total_Key_Index is public and may have been set from outside. While it still matches m_key, the
// pieces keep their known forms; otherwise the whole text becomes one Explicit piece, and a blank
// text gives an empty key.
SortKey GridSort::keyInForce() const
{
    if (m_key.text() == Total_Key_Index)
        return m_key;
    SortKey key;
    if (!Total_Key_Index.trimmed().isEmpty()) {
        SortKeyPiece p;
        p.text = Total_Key_Index;
        key.pieces << p;
    }
    return key;
}

GridSort::Outcome GridSort::setOrder(SColumn &column, bool shift)
{
    if (!column.IsOrdered || !column.hasSource())
        return Outcome::Ignored;
    const Snapshot before = snapshot();
    try {
        if (Count_Column_Index > 0 && shift) {
            if (column.Order_Number == 0) {
                const SortKeyPiece added = keyOf(column, false, KeyStyle::Composite);
                // The limit leaves room for the "+" that joins the pieces: 200 characters in force
                // plus 39 added pass and make 240, while 200 plus 40 are refused. The test comes
                // before any change, so nothing has to be restored.
                if (Total_Key_Index.size() + added.text.size() > kKeyLimit)
                    return Outcome::Refused;
            }
            compositeClick(column);
        } else {
            plainClick(column);
        }
    } catch (const Refusal &) {
        // The engine refused the key: the order in force stays, and so does every column's state.
        restore(before);
    }
    return Outcome::Done;
}

void GridSort::plainClick(SColumn &column)
{
    const bool tagExists = m_target.hasTag(column.Name);
    // After a composite sort the clicked column loses its state as well and starts again at
    // ascending. A column sorted alone keeps its direction, so the click moves it from A to D, or
    // from D to unsorted.
    const bool wasComposite = Count_Column_Index > 1;
    for (const auto &c : m_columns) {
        if (c.get() != &column || wasComposite)
            leave(*c);
    }
    // Two different explicit keys cannot share one tag by reading it backwards, so the tag is then
    // rebuilt at each sorting click. Equal keys, two blank ones included, let an existing tag
    // serve both directions.
    const bool keysDiffer = column.Key_Order_Asc.trimmed() != column.Key_Order_Desc.trimmed();
    const QString direction = column.Order_Direct;
    if (direction == u"D") {
        clearOrder(column);
        return;
    }
    const bool descending = direction == u"A";
    const SortKeyPiece key = keyOf(column, descending, KeyStyle::Plain);
    if (!tagExists || keysDiffer) {
        // The key itself already carries the direction, so the new tag is read forwards even for a
        // descending sort.
        if (!build(column.Name, SortKey{{key}}, false))
            throw Refusal();
    } else {
        // The column's tag holds its ascending key: read backwards, it is the descending order.
        m_target.useTag(column.Name, descending);
    }
    column.Order_Direct = descending ? QStringLiteral("D") : QStringLiteral("A");
    column.Order_Number = 1;
    Count_Column_Index = 1;
    // The descending key is recorded even when the ascending tag is read backwards, so that a
    // later composite click can extend it within a tag read forwards.
    Total_Key_Index = key.text;
    m_key = SortKey{{key}};
}

void GridSort::compositeClick(SColumn &column)
{
    if (column.Order_Number == 0) {
        // The new piece is appended to the key in force rather than rebuilding all of it, so the
        // earlier columns keep the pieces they were sorted by.
        SortKey key = keyInForce();
        key.pieces << keyOf(column, false, KeyStyle::Composite);
        if (!build(tagTotal(), key, false))
            throw Refusal();
        Total_Key_Index = key.text();
        m_key = key;
        column.Order_Direct = QStringLiteral("A");
        column.Order_Number = Count_Column_Index + 1;
        Count_Column_Index = column.Order_Number;
        return;
    }
    if (column.Order_Direct == u"D") {
        clearOrder(column);
        return;
    }
    // Set before the build because compositeKey reads it; if the key is refused, setOrder restores
    // the A.
    column.Order_Direct = QStringLiteral("D");
    const SortKey key = compositeKey();
    if (!key.isEmpty()) {
        if (!build(tagTotal(), key, false))
            throw Refusal();
        Total_Key_Index = key.text();
        m_key = key;
    }
}

void GridSort::clearOrder(SColumn &column)
{
    // Read before leave() zeroes it, since the later places close up against it: taking out place
    // 2 of 1, 2, 3 leaves 1 and turns 3 into 2.
    const int place = column.Order_Number;
    if (place <= 0)
        return;
    leave(column);
    --Count_Column_Index;
    for (const auto &c : m_columns) {
        if (c->Order_Number > place)
            --c->Order_Number;
    }
    if (Count_Column_Index <= 0) {
        clearOrder();
        return;
    }
    const SortKey key = compositeKey();
    if (!build(tagTotal(), key, false)) {
        // The remaining columns cannot be sorted any more: rather natural order than a header
        // that shows a sort the rows do not follow.
        clearOrder();
        return;
    }
    Total_Key_Index = key.text();
    m_key = key;
}

void GridSort::clearOrder()
{
    for (const auto &c : m_columns)
        leave(*c);
    Total_Key_Index.clear();
    m_key = {};
    Count_Column_Index = 0;
    m_target.useNatural();
}

void GridSort::refreshOrder()
{
    SortKey key;
    // Runs over as many places as there are columns, not up to Count_Column_Index, because a
    // window that set the places itself has not set the count; it is derived here from the pieces
    // found.
    for (int place = 1; place <= int(m_columns.size()); ++place) {
        if (const SColumn *c = atPlace(place))
            key.pieces << leftPiece(keyOf(*c, c->Order_Direct == u"D", KeyStyle::Composite), 18);
    }
    Count_Column_Index = int(key.pieces.size());
    Total_Key_Index = key.text();
    m_key = key;
    if (key.isEmpty())
        m_target.useNatural();
    else
        build(tagTotal(), key, false);
}

} // namespace remit
