#pragma once

#include "platform/xbase/record_source.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace remit {

// A run-time index tag of a cursor: the (key, record) entries of every row, deleted ones included,
// in ascending order. The cursor keeps it in step with each change.
class CursorTag : public Order {
public:
    CursorTag(const QString &name, KeyFunction key, bool descending);

    QString name() const override { return m_name; }
    bool descending() const override { return m_descending; }
    QByteArray keyOf(const Record &values) const override { return m_key(values); }
    qint64 entryCount() const override { return qint64(m_entries.size()); }
    OrderPosition first() const override;
    OrderPosition last() const override;
    OrderPosition next(const OrderPosition &at) const override;
    OrderPosition prev(const OrderPosition &at) const override;
    OrderPosition seek(const QByteArray &key, bool *found) const override;
    OrderPosition seekLast(const QByteArray &key, bool *found) const override;

    using Entry = std::pair<QByteArray, qint64>;

    void insert(const QByteArray &key, qint64 recno) { m_entries.emplace(key, recno); }
    void remove(const QByteArray &key, qint64 recno)
    {
        m_hintValid = false;
        m_entries.erase({key, recno});
    }
    void clear()
    {
        m_hintValid = false;
        m_entries.clear();
    }
    // Replaces every entry at once: sorting first and appending in order is far cheaper than
    // inserting a million keys one by one.
    void load(std::vector<Entry> entries);
    // The records in order (last to first when `backward`) that `keep` accepts: a walk over the
    // whole tag without a position per step.
    std::vector<qint64> recnos(bool backward, const std::function<bool(qint64)> &keep) const;
    // Whether the entry `position` names is in the tag as it stands now.
    bool holds(const OrderPosition &position) const
    {
        return !position.atEnd() && (hinted(position) || m_entries.count({position.key, position.recno}) > 0);
    }

private:
    using Iterator = std::set<Entry>::const_iterator;
    OrderPosition at(Iterator it) const;
    // The entry `position` names, when the walk left off there: a walk through the order then
    // costs one comparison per step instead of a search.
    bool hinted(const OrderPosition &position) const;

    QString m_name;
    KeyFunction m_key;
    bool m_descending;
    std::set<Entry> m_entries;
    mutable Iterator m_hint;
    mutable bool m_hintValid = false;
};

} // namespace remit
