#pragma once

#include "platform/xbase/record_source.h"

#include <set>
#include <utility>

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

    void insert(const QByteArray &key, qint64 recno) { m_entries.emplace(key, recno); }
    void remove(const QByteArray &key, qint64 recno) { m_entries.erase({key, recno}); }
    void clear() { m_entries.clear(); }

private:
    using Entry = std::pair<QByteArray, qint64>;
    static OrderPosition at(std::set<Entry>::const_iterator it, std::set<Entry>::const_iterator end);

    QString m_name;
    KeyFunction m_key;
    bool m_descending;
    std::set<Entry> m_entries;
};

} // namespace remit
