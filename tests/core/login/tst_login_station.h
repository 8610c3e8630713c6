#pragma once

// One workstation for the login tests: CONFIG.INI, a users table BASE\v09.dbf on disk with the
// current layout, the application object, and a data session that opens files as the program does.

#include "core/app/csfw.h"
#include "core/login/login_password.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/table/table.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <memory>

namespace remit::test {

struct UserSpec {
    QString login;
    QString name;
    QString password; // empty: a row of the older layout, with only the checksum
    QString role = QStringLiteral("U");
    int kod = 0;
    int state = 0; // v09__99
};

class LoginStation {
public:
    explicit LoginStation(const QByteArray &config = "[Connection]\r\nServerName=POST\r\nDataBase=REMIT\r\n"
                                                     "[Options]\r\nClientMode=1\r\n")
        : session(windowSettings(), tableOpener(Paths(dir.path())))
    {
        writeConfig(config);
        QDir(dir.path()).mkpath(QStringLiteral("BASE"));
        Table::create(v09Path(), SchemaCatalog::schema(QStringLiteral("v09")));
        CsfwServices services;
        services.prompter = &prompter;
        services.vars = &vars;
        app = std::make_unique<CSFW>(dir.path(), services);
    }

    // Lock attempts give up quickly here: a test of a held lock needs no ten seconds.
    static SessionSettings windowSettings()
    {
        SessionSettings s = SessionSettings::window();
        s.lockRetryMs = 200;
        return s;
    }

    QString v09Path() const { return dir.filePath(QStringLiteral("BASE/v09.dbf")); }
    QString configText() const
    {
        QFile f(dir.filePath(QStringLiteral("CONFIG.INI")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    void writeConfig(const QByteArray &text)
    {
        QFile f(dir.filePath(QStringLiteral("CONFIG.INI")));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // Appends a user; returns its id v09__01.
    int addUser(const UserSpec &u)
    {
        auto v09 = Table::open(v09Path());
        const Schema &s = v09->schema();
        Record row;
        for (const Field &f : s)
            row << blankOf(f);
        const auto set = [&](const char *field, const Value &v) { row[s.indexOf(QString::fromLatin1(field))] = v; };
        set("v09__02", Value(u.kod));
        set("v09__03", Value(u.login));
        set("v09__04", Value(u.password.isEmpty() ? 4711 : 0));
        set("v09__05", Value(u.name));
        set("v09__07", Value(u.role));
        set("v09__99", Value(u.state));
        if (!u.password.isEmpty())
            set("v09__08", Value(verifierOf(u.password)));
        const qint64 recno = v09->append(row);
        return int(v09->value(recno, 0).number());
    }
    // Hashing takes a moment by design; the fixtures hash each password once per run.
    static QString verifierOf(const QString &password)
    {
        static QHash<QString, QString> made;
        if (!made.contains(password))
            made.insert(password, makePasswordVerifier(password));
        return made.value(password);
    }
    Value field(int recno, const char *name) const
    {
        auto v09 = Table::open(v09Path(), sharedOpen());
        return v09->value(recno, v09->schema().indexOf(QString::fromLatin1(name)));
    }
    static TableOptions sharedOpen()
    {
        TableOptions o;
        o.mode = OpenMode::Shared;
        o.lockTimeoutMs = 200;
        return o;
    }

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    Vars vars;
    DataSession session;
    std::unique_ptr<CSFW> app;
};

} // namespace remit::test
