#pragma once

// A program directory with its BASE\ folder and CONFIG.INI, for the tests of the login's table
// upgrade, the index service and the lookup cursors. Tables are made through the table engine.

#include "core/schema/schema_catalog.h"
#include "core/upgrade/table_upgrade.h"
#include "platform/os/clock.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/table.h"
#include "support/scripted_prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace remit::test {

using Row = QMap<QString, Value>;

class UpgradeBase {
public:
    UpgradeBase()
    {
        QDir(dir.path()).mkpath(QStringLiteral("BASE"));
        writeConfig(QStringLiteral("[Station]\nOrderNumberMin=1\nOrderNumberMax=9999\n"));
    }

    QString base() const { return dir.path() + QStringLiteral("/BASE"); }
    QString file(const QString &name) const { return base() + u'/' + name; }
    bool exists(const QString &name) const { return QFile::exists(file(name)); }

    void writeConfig(const QByteArray &text) const
    {
        QFile f(dir.path() + QStringLiteral("/CONFIG.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void writeConfig(const QString &text) const { writeConfig(text.toUtf8()); }

    UpgradeContext context()
    {
        UpgradeContext c;
        c.programDir = dir.path();
        c.prompter = &prompter;
        c.clock = &clock;
        c.errMessage = [this](const QString &text) { warnings << text; };
        return c;
    }

    std::unique_ptr<Table> createWith(const QString &name, const Schema &schema, const QList<Row> &rows = {},
                                      const CreateOptions &options = {}) const
    {
        std::unique_ptr<Table> t = Table::create(file(name + QStringLiteral(".dbf")), schema, options);
        for (const Row &r : rows)
            add(*t, r);
        return t;
    }
    std::unique_ptr<Table> create(const QString &name, const QList<Row> &rows = {}) const
    {
        return createWith(name, SchemaCatalog::schema(name), rows);
    }
    // Appends a row given by field names; the other fields stay blank.
    static qint64 add(Table &t, const Row &values)
    {
        QMap<QString, Value> named;
        for (auto it = values.begin(); it != values.end(); ++it)
            named.insert(it.key().toLower(), it.value());
        Record r;
        for (const Field &f : t.schema()) {
            const QString name = f.name.toLower();
            r << (named.contains(name) ? fitToField(f, named.value(name)) : blankOf(f));
        }
        return t.append(r);
    }
    std::unique_ptr<Table> open(const QString &name, OpenMode mode = OpenMode::Shared) const
    {
        TableOptions o;
        o.mode = mode;
        o.keyBinder = expressionKeyBinder;
        return Table::open(file(name + QStringLiteral(".dbf")), o);
    }
    // The value of a field in a row of a table, read afresh.
    Value value(const QString &table, qint64 recno, const QString &field) const
    {
        std::unique_ptr<Table> t = open(table);
        return t->value(recno, t->schema().indexOf(field));
    }
    Schema layout(const QString &table) const { return open(table)->schema(); }

    // Every file of the program directory with a digest of its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                files.insert(QDir(dir.path()).relativeFilePath(path),
                             QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
        }
        return files;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    FixedClock clock{QDate(2024, 3, 15)};
    QStringList warnings;
};

// The layout of `name` as the catalogue defines it, with `drop` left out and `change` applied.
inline Schema olderLayout(const QString &name, const QStringList &drop, const QList<Field> &change = {})
{
    Schema s = SchemaCatalog::schema(name);
    for (const QString &f : drop)
        s.remove(s.indexOf(f));
    for (const Field &f : change)
        s[s.indexOf(f.name)] = f;
    return s;
}

// Field names, types, widths and decimals, which is what "the layout" of a table means here.
inline QStringList describe(const Schema &schema)
{
    QStringList out;
    for (const Field &f : schema)
        out << QStringLiteral("%1 %2(%3,%4)%5")
                   .arg(f.name.toLower(), QString(QChar::fromLatin1(f.type)))
                   .arg(f.width)
                   .arg(f.decimals)
                   .arg(f.nullable ? QStringLiteral(" null") : QString());
    return out;
}

} // namespace remit::test
