#pragma once

// A small base directory of real table files with the catalogue's layouts and the tags the exchange
// walks, and a session that opens them the way the program does. Tables are read back with
// python3-dbfread, which nobody here wrote.

#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace remit::test {

class FimBase {
public:
    FimBase() : m_paths(m_dir.path()), session(SessionSettings::window(), tableOpener(m_paths))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("BASE"));
    }

    QString baseDir() const { return m_dir.path() + QStringLiteral("/BASE"); }
    QString file(const QString &name) const { return baseDir() + u'/' + name + QStringLiteral(".dbf"); }

    // Creates the table empty, with a tag per expression named as the expression.
    void create(const QString &name, const QStringList &tags = {})
    {
        auto t = Table::create(file(name), SchemaCatalog::schema(name));
        for (const QString &tag : tags)
            t->addTag(tag, tag, expressionKeyBinder(tag, t->schema(), "windows-1251"));
    }

    // Appends a row given by field name (the others blank, nulls where the field takes them) and
    // returns it as stored, automatic keys filled in.
    Record add(const QString &name, const QMap<QString, Value> &values)
    {
        TableOptions shared;
        shared.mode = OpenMode::Shared;
        shared.keyBinder = expressionKeyBinder;
        auto t = Table::open(file(name), shared);
        Record r;
        for (const Field &f : t->schema())
            r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int at = t->schema().indexOf(it.key());
            if (at < 0)
                qFatal("no field %s in %s", qPrintable(it.key()), qPrintable(name));
            r[at] = it.value();
        }
        return t->read(t->append(r));
    }

    // The rows of a table as python3-dbfread reads them: each row a list of its values in field
    // order, as JSON text (date-times and dates in ISO form, numbers as numbers).
    QJsonArray readBack(const QString &name) const
    {
        const QString script = QStringLiteral(R"(
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251')
rows = []
for r in t:
    rows.append([v if v is None or isinstance(v, (int, float, str)) else str(v)
                 for k, v in r.items() if k != '_NullFlags'])
print(json.dumps(rows))
)");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file(name)});
        p.waitForFinished(60000);
        if (p.exitCode() != 0)
            qWarning("dbfread failed: %s", p.readAllStandardError().constData());
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

private:
    QTemporaryDir m_dir;
    Paths m_paths;

public:
    DataSession session;
};

} // namespace remit::test
