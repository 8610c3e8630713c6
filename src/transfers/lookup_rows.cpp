/*
 * Caches lookup cursors for one operation: the first search by a cursor and key field copies the
 * cursor's rows into memory and indexes them by rounded key, and later searches are a hash access.
 * find and value both rely on rowsOf, which names its cache entry through idOf, while field
 * positions are remembered separately. A change made to a cursor after its first search is not
 * seen.
 */
#include "transfers/lookup_rows.h"

#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"

#include <cmath>

namespace remit {

QString LookupRows::idOf(const QString &cursor, const QString &keyField)
{
    // The names callers pass are mostly the same few, found by a comparison without the upper-case
    // copies the key is made of.
    for (const Alias &a : m_aliases) {
        if (a.cursor == cursor && a.keyField == keyField)
            return a.id;
    }
    // Spellings that differ in case get separate entries but the same id: "ListVal" with "uo_id"
    // and "LISTVAL" with "UO_ID" both give "LISTVAL.UO_ID", so the rows are loaded once.
    m_aliases.push_back({cursor, keyField, cursor.toUpper() + u'.' + keyField.toUpper()});
    return m_aliases.back().id;
}

LookupRows::Rows &LookupRows::rowsOf(const QString &cursor, const QString &keyField)
{
    const QString id = idOf(cursor, keyField);
    auto it = m_cursors.find(id);
    if (it != m_cursors.end())
        return *it;
    WorkArea &area = m_session.area(cursor);
    Rows rows;
    rows.source = area.sharedSource();
    rows.keyField = area.fieldIndex(keyField);
    if (rows.keyField < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found (%2).").arg(keyField.toUpper(), cursor));
    const RecordSource &source = *rows.source;
    const bool hideDeleted = area.deletedHidden();
    for (qint64 recno = 1; recno <= source.recordCount(); ++recno) {
        if (hideDeleted && source.isDeleted(recno))
            continue;
        Record r = source.read(recno);
        const Value &k = r.at(rows.keyField);
        // A row with a null key stays in the list but is not indexed, so no search returns it, not
        // even one for 0.
        if (!k.isNull()) {
            // Keys are rounded here and in find alike, so 11.9999 and 12 meet. With duplicates the
            // earliest record wins.
            const qint64 key = qint64(std::llround(k.number()));
            if (!rows.firstRow.contains(key))
                rows.firstRow.insert(key, rows.rows.size());
        }
        rows.rows.append(std::move(r));
    }
    return *m_cursors.insert(id, std::move(rows));
}

// The pointer leads into the row list's own buffer and holds as long as this object, even when
// further cursors are loaded.
const Record *LookupRows::find(const QString &cursor, double key, const QString &keyField)
{
    Rows &rows = rowsOf(cursor, keyField);
    const auto it = rows.firstRow.constFind(qint64(std::llround(key)));
    return it == rows.firstRow.cend() ? nullptr : &rows.rows.at(*it);
}

Value LookupRows::value(const QString &cursor, double key, const QString &field, const QString &keyField)
{
    // Resolved before the search, so a misspelt field throws even when the key has no row.
    const int f = this->field(cursor, field);
    if (const Record *r = find(cursor, key, keyField))
        return r->at(f);
    return blankOf(m_session.area(cursor).schema().at(f));
}

const QList<int> &LookupRows::fields(const Schema &schema, const QStringList &names)
{
    // Identity is by address, not content, so the schema must outlive this object as well as the
    // names; another list at a reused address would get the old positions.
    const std::pair<const void *, const void *> id{&schema, &names};
    auto it = m_layouts.find(id);
    if (it == m_layouts.end()) {
        QList<int> indexes;
        for (const QString &name : names)
            indexes << schema.indexOf(name);
        it = m_layouts.insert(id, indexes);
    }
    return *it;
}

int LookupRows::field(const QString &cursor, const QString &name)
{
    for (const FieldAlias &a : m_fieldAliases) {
        if (a.cursor == cursor && a.name == name)
            return a.index;
    }
    const int f = m_session.area(cursor).fieldIndex(name);
    if (f < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found (%2).").arg(name.toUpper(), cursor));
    m_fieldAliases.push_back({cursor, name, f});
    return f;
}

} // namespace remit
