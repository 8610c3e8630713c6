#pragma once

#include "platform/xbase/schema.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace remit {

class DataSession;
class RecordSource;

// The rows of the window's lookup cursors (ListVal, ListSch, ListCountry, ListInd ...) by their key,
// for an operation that looks many of them up: each cursor is read once, on its first use, and
// then found by key without a walk. Made per operation, since the window rebuilds its cursors.
class LookupRows {
public:
    explicit LookupRows(DataSession &session) : m_session(session) {}

    // The first visible row of `cursor` whose `keyField` equals `key`, or null. Throws
    // AliasNotFound when the session has no such cursor.
    const Record *find(const QString &cursor, double key, const QString &keyField = QStringLiteral("uo_id"));
    // A field of that row, or the field's blank value when there is no row.
    Value value(const QString &cursor, double key, const QString &field,
                const QString &keyField = QStringLiteral("uo_id"));
    // The index of a field of the cursor; throws FieldNotFound.
    int field(const QString &cursor, const QString &name);
    // The indexes of `names` in a table's layout (-1 for a field it lacks), found once per layout
    // and list of names for the operation; `names` must outlive it.
    const QList<int> &fields(const Schema &schema, const QStringList &names);

private:
    struct Rows {
        std::shared_ptr<RecordSource> source;
        int keyField = -1;
        QHash<qint64, qint64> firstRow; // key -> index into rows
        QList<Record> rows;
    };
    Rows &rowsOf(const QString &cursor, const QString &keyField);
    QString idOf(const QString &cursor, const QString &keyField);

    DataSession &m_session;
    QHash<QString, Rows> m_cursors;
    struct Alias {
        QString cursor, keyField, id;
    };
    std::vector<Alias> m_aliases;
    struct FieldAlias {
        QString cursor, name;
        int index;
    };
    std::vector<FieldAlias> m_fieldAliases;
    QHash<std::pair<const void *, const void *>, QList<int>> m_layouts;
};

} // namespace remit
