#pragma once

#include "platform/xbase/value.h"

#include <QList>
#include <QString>

namespace remit {

// One column of a table or cursor, as the table file describes it.
struct Field {
    QString name;    // up to 10 characters; compared ignoring case
    char type = 'C'; // C N F I B Y D T L M
    int width = 10;  // bytes in the record
    int decimals = 0;
    bool nullable = false;
    bool binary = false;    // text not translated between code pages (binary memo, binary char)
    qint32 autoincNext = 0; // 0 and step 0: no automatic numbering
    int autoincStep = 0;

    bool isAutoinc() const { return autoincStep != 0; }
    // The value type a read of this field gives.
    Value::Type valueType() const;

    static Field character(const QString &name, int width, bool nullable = false);
    static Field numeric(const QString &name, int width, int decimals = 0, bool nullable = false);
    static Field integer(const QString &name, bool nullable = false);
    static Field autoincInteger(const QString &name, qint32 next = 1, int step = 1);
    static Field floating(const QString &name, int width, int decimals);
    static Field doubleField(const QString &name, int decimals = 0);
    static Field currency(const QString &name, bool nullable = false);
    static Field date(const QString &name, bool nullable = false);
    static Field dateTime(const QString &name, bool nullable = false);
    static Field logical(const QString &name, bool nullable = false);
    static Field memo(const QString &name, bool binary = false, bool nullable = false);

    bool operator==(const Field &) const = default;
};

// The fields in physical order. Rows are copied between tables by position, so the order is data.
class Schema {
public:
    Schema() = default;
    Schema(std::initializer_list<Field> fields) : m_fields(fields) {}
    explicit Schema(const QList<Field> &fields) : m_fields(fields) {}

    int count() const { return int(m_fields.size()); }
    const Field &at(int i) const { return m_fields[i]; }
    Field &operator[](int i) { return m_fields[i]; }
    const QList<Field> &fields() const { return m_fields; }
    // Index of the field named `name` ignoring case, or -1.
    int indexOf(const QString &name) const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    void append(const Field &field) { m_fields.append(field); }
    void insert(int i, const Field &field) { m_fields.insert(i, field); }
    void remove(int i) { m_fields.removeAt(i); }

    bool hasNullable() const;
    bool hasMemo() const;

    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }
    bool operator==(const Schema &) const = default;

private:
    QList<Field> m_fields;
};

// One row: values in the schema's physical order.
using Record = QList<Value>;

} // namespace remit
