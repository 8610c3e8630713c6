#pragma once

#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QMap>
#include <QStringList>

#include <memory>

namespace remit::test {

// Reference tables held as in-memory cursors with the catalogue's layouts (keys set by the test),
// served to a data session as if they were the files of a base directory. Records which files were
// opened, and whether exclusively.
class HelperTables {
public:
    HelperTables()
    {
        session.setOpener(
            [this](const QString &path, bool exclusive, const SessionSettings &) -> std::shared_ptr<RecordSource> {
                opened << path;
                exclusiveOpens << exclusive;
                const QString name = path.section(u'\\', -1).section(u'.', 0, 0).toLower();
                if (!m_tables.contains(name))
                    throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1' does not exist.").arg(path));
                return m_tables.value(name);
            });
    }

    std::shared_ptr<Cursor> table(const QString &name)
    {
        if (!m_tables.contains(name))
            m_tables.insert(name, Cursor::create(name, SchemaCatalog::withoutAutoinc(SchemaCatalog::schema(name))));
        return m_tables.value(name);
    }
    // Appends a row given by field name; the other fields stay blank.
    qint64 add(const QString &name, const QMap<QString, Value> &values)
    {
        const std::shared_ptr<Cursor> t = table(name);
        Record r;
        for (const Field &f : t->schema())
            r << (values.contains(f.name) ? values.value(f.name) : Value::empty(f.valueType()));
        return t->append(r);
    }
    void remove(const QString &name) { m_tables.remove(name); }

    TableAccess access() { return TableAccess{session, QStringLiteral("BASE\\")}; }

    DataSession session;
    QStringList opened;
    QList<bool> exclusiveOpens;

private:
    QMap<QString, std::shared_ptr<Cursor>> m_tables;
};

} // namespace remit::test
