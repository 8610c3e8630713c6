#pragma once

#include "platform/xbase/record_source.h"
#include "platform/xbase/table/table_field_key.h"

#include <QString>

#include <memory>

namespace remit {

class IndexFile;

// One tag of a table's index file seen as an Order: the walks and seeks go to the index file (which
// other workstations change too), the key function comes from the program.
class TableOrder final : public Order {
public:
    TableOrder(const std::unique_ptr<IndexFile> *index, const QString &name, const QString &expression, bool descending,
               KeyFunction key)
        : m_index(index), m_name(name), m_expression(expression), m_descending(descending), m_key(std::move(key)),
          m_fieldKey(m_key.target<table_detail::FieldKey>())
    {}
    // m_fieldKey points into m_key.
    TableOrder(const TableOrder &) = delete;
    TableOrder &operator=(const TableOrder &) = delete;

    QString name() const override { return m_name; }
    const QString &expression() const { return m_expression; }
    bool descending() const override { return m_descending; }
    bool isBound() const { return bool(m_key); }
    // The key when it is one field's value (fieldKeyBinder), else null.
    const table_detail::FieldKey *fieldKey() const { return m_fieldKey; }
    // Throws XbaseError IndexDoesNotMatch when the key expression could not be bound.
    QByteArray keyOf(const Record &values) const override;
    qint64 entryCount() const override;
    OrderPosition first() const override;
    OrderPosition last() const override;
    OrderPosition next(const OrderPosition &at) const override;
    OrderPosition prev(const OrderPosition &at) const override;
    OrderPosition seek(const QByteArray &key, bool *found) const override;
    OrderPosition seekLast(const QByteArray &key, bool *found) const override;

private:
    IndexFile &index() const;

    const std::unique_ptr<IndexFile> *m_index; // the table's current index file, which PACK replaces
    QString m_name;
    QString m_expression;
    bool m_descending;
    KeyFunction m_key;
    const table_detail::FieldKey *m_fieldKey;
};

} // namespace remit
