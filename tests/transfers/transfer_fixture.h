#pragma once

// A small base directory of real table files with the catalogue's layouts and the tags the
// transfer code seeks on, a session that opens them the way the program does, and everything a
// transfer operation reaches (variables, procedures, the application object, a scripted prompter,
// a fixed clock). Tables are read back with python3-dbfread, which nobody here wrote.

#include "core/app/csfw.h"
#include "core/app/program_globals.h"
#include "core/app/set_dsession.h"
#include "core/money/helper_procedures.h"
#include "core/money/stored_expressions.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "support/scripted_prompter.h"
#include "transfers/transfer_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace remit::test {

// The index tags the base tables carry in an installation (their definitions are rows of v16).
inline QStringList tagsOf(const QString &table)
{
    static const QMap<QString, QStringList> tags = {
        {"v01", {"v01__02"}},
        {"v03", {"v03__02"}},
        {"v04", {"v04__02"}},
        {"v07", {"v07__01", "v07__02"}},
        {"v20", {"v20__01", "v20__03"}},
        {"v20_", {"v20__01"}},
        {"v21", {"v21__02", "v21__06"}},
        {"v21_", {"v21__02"}},
        {"v22", {"v22__99"}},
        {"v23", {"v23__01"}},
        {"v24", {"v24__01"}},
        {"v25", {"v25__01", "v25__99"}},
        {"v25_", {"v25__01", "v25__99"}},
    };
    return tags.value(table);
}

class TransferFixture {
public:
    TransferFixture()
        : paths(dir.path()), clock(QDateTime(QDate(2024, 3, 15), QTime(10, 30))),
          session(SessionSettings::window(), tableOpener(paths, keyBinderWith(&functions))),
          oapp(dir.path(), services()), env{session, vars, &functions, oapp, prompter, clock, paths, {}, nullptr}
    {
        for (const char *folder : {"BASE", "TEMP", "DATA"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        SetDSession(session);
        ProgramGlobals::initial(dir.path(), clock.today()).publish(vars);
        registerHelperProcedures(functions, {&prompter, {}});
        registerStoredExpressionProcedures(functions);
        oapp.LocalPath = dir.path() + u'/';
        oapp.User_ID = 1;
        env.windowCaption = QStringLiteral("Подготовка переводов");
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    QString file(const QString &name) const { return path(QStringLiteral("BASE/") + name + QStringLiteral(".dbf")); }

    // Creates the table empty with the catalogue's layout and its installation tags.
    void create(const QString &name)
    {
        auto t = Table::create(file(name), SchemaCatalog::schema(name));
        for (const QString &tag : tagsOf(name))
            t->addTag(tag, tag, expressionKeyBinder(tag, t->schema(), "windows-1251"));
    }
    void create(const QStringList &names)
    {
        for (const QString &n : names)
            create(n);
    }

    std::unique_ptr<Table> openShared(const QString &name) const
    {
        TableOptions shared;
        shared.mode = OpenMode::Shared;
        shared.keyBinder = expressionKeyBinder;
        return Table::open(file(name), shared);
    }

    // Appends a row given by field name (the others blank, nulls where the field takes them) and
    // returns it as stored, automatic keys filled in.
    Record add(const QString &name, const QMap<QString, Value> &values)
    {
        auto t = openShared(name);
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

    // The rows of a table as python3-dbfread reads them: each row an object by field name (dates
    // in ISO form, numbers as numbers, deleted rows left out).
    QJsonArray readBack(const QString &relative) const
    {
        const QString script = QStringLiteral(R"(
import dbfread, json, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251')
rows = []
for r in t:
    rows.append({k: (v if v is None or isinstance(v, (int, float, str)) else str(v))
                 for k, v in r.items() if k != '_NullFlags'})
print(json.dumps(rows))
)");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path(relative)});
        p.waitForFinished(60000);
        if (p.exitCode() != 0)
            qWarning("dbfread failed: %s", p.readAllStandardError().constData());
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

    QTemporaryDir dir;
    Paths paths;
    FixedClock clock;
    Vars vars;
    FunctionRegistry functions;
    ScriptedPrompter prompter;
    DataSession session;
    CSFW oapp;
    TransferEnv env;

private:
    CsfwServices services()
    {
        CsfwServices s;
        s.prompter = &prompter;
        s.clock = &clock;
        s.vars = &vars;
        return s;
    }
};

} // namespace remit::test
