#pragma once

#include "ui/grid/rules/grid_column.h"
#include "ui/grid/rules/grid_sort_key.h"

#include <QString>

#include <functional>

namespace remit {

// What the sort needs of the grid's record source: its index tags and the order in force.
class SortTarget {
public:
    virtual ~SortTarget() = default;
    virtual bool hasTag(const QString &name) = 0;
    // Builds (or rebuilds) the tag on `key`; false when the table engine refuses the key.
    virtual bool buildTag(const QString &name, const SortKey &key) = 0;
    virtual void useTag(const QString &name, bool descending) = 0;
    // The record source's own record order, with no tag.
    virtual void useNatural() = 0;
};

// The sort of a smart grid: header clicks cycle a column through ascending, descending and
// unsorted; composite clicks build a sort over several columns in the tag TagTotal. It keeps the
// columns' places and directions, Total_Key_Index and Count_Column_Index, and tells the target
// which tag to build and put in force. Repainting and the record pointer are the grid's.
class GridSort {
public:
    static constexpr int kKeyLimit = 239; // a composite key's text stays within 240 characters

    enum class Outcome {
        Ignored, // nothing to sort by: no change, no repaint
        Refused, // the composite key would grow too long: no change, no repaint
        Done,    // the order changed, or the engine refused the key and the order in force stays
    };

    // `kindOf` gives the type class of a column's data source.
    GridSort(GridColumns &columns, SortTarget &target, std::function<KeyKind(const SColumn &)> kindOf);

    QString Total_Key_Index;
    int Count_Column_Index = 0;

    // A click on the column's header; `shift` is the Shift key (or the window's second argument).
    // A click is composite when a sort is in force and Shift is down.
    Outcome setOrder(SColumn &column, bool shift);
    // Takes one column out of the sort; the later places move up one.
    void clearOrder(SColumn &column);
    // Every column out of the sort: natural order.
    void clearOrder();
    // Builds the sort from places and directions a window set on the columns itself.
    void refreshOrder();

    static QString tagTotal() { return QStringLiteral("TagTotal"); }

private:
    struct Snapshot {
        QString total;
        int count = 0;
        std::vector<std::pair<int, QString>> columns;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot &s);
    void plainClick(SColumn &column);
    void compositeClick(SColumn &column);
    // The composite key over places 1 to Count_Column_Index.
    SortKey compositeKey() const;
    // The key in force, as pieces.
    SortKey keyInForce() const;
    SortKeyPiece keyOf(const SColumn &column, bool descending, KeyStyle style) const;
    SColumn *atPlace(int place) const;
    // Builds `name` on `key` and puts it in force; false when refused.
    bool build(const QString &name, const SortKey &key, bool descending);
    void leave(SColumn &column);

    GridColumns &m_columns;
    SortTarget &m_target;
    std::function<KeyKind(const SColumn &)> m_kindOf;
    SortKey m_key; // Total_Key_Index as pieces
};

} // namespace remit
