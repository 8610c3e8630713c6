#pragma once

// An installation made by mkinstall in a temporary folder, remitctl run over it as an
// administrator's script runs it, and the few table writes the remitctl tests need to set a scene.

#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/table/table.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace remit::test {

struct Run {
    int code = -1;
    QList<QJsonObject> lines;
    QStringList raw; // the lines as printed, keys in their order, without the blanks between items
    QString err;
};

class Installation {
public:
    // Makes the installation; false (with the installer's output in `error`) when it could not.
    bool make(QString *error = nullptr)
    {
        base = dir.filePath(QStringLiteral("inst"));
        today = QDate::currentDate();
        QProcess mk;
        mk.setProcessChannelMode(QProcess::MergedChannels);
        mk.start(bin(QStringLiteral("mkinstall")),
                 {base, QStringLiteral("--admin-password"), QStringLiteral("demo-password-1")});
        const bool done = mk.waitForFinished(120000) && mk.exitStatus() == QProcess::NormalExit && mk.exitCode() == 0;
        if (!done && error)
            *error = QString::fromUtf8(mk.readAll());
        return done;
    }

    static QString bin(const QString &name) { return qEnvironmentVariable("REMIT_BIN_DIR") + u'/' + name; }

    // remitctl over the installation at today 10:00, as the administrator unless withUser is false;
    // `input` goes to its standard input.
    Run remitctl(const QStringList &args, bool withUser = true, const QByteArray &input = {}) const
    {
        QStringList all = {QStringLiteral("--base"), base, QStringLiteral("--now"),
                           today.toString(Qt::ISODate) + QStringLiteral("T10:00:00")};
        if (withUser)
            all << QStringLiteral("--user") << user;
        QProcess p;
        p.start(bin(QStringLiteral("remitctl")), all + args);
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        Run r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            r.lines << QJsonDocument::fromJson(line).object();
            r.raw << QString::fromUtf8(line)
                         .replace(QStringLiteral("\": "), QStringLiteral("\":"))
                         .replace(QStringLiteral(", \""), QStringLiteral(",\""));
        }
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    std::unique_ptr<Table> open(const QString &name) const
    {
        TableOptions shared;
        shared.mode = OpenMode::Shared;
        shared.keyBinder = expressionKeyBinder;
        return Table::open(base + QStringLiteral("/BASE/") + name + QStringLiteral(".dbf"), shared);
    }

    // Appends a row with these values (every other field empty, or null where it may be) and
    // gives its key.
    double add(const QString &table, const QMap<QString, Value> &values) const
    {
        auto t = open(table);
        Record r;
        for (const Field &f : t->schema())
            r << (f.nullable ? Value::null(f.valueType()) : Value::empty(f.valueType()));
        for (auto it = values.begin(); it != values.end(); ++it)
            r[t->schema().indexOf(it.key())] = it.value();
        return t->read(t->append(r)).at(0).number();
    }

    // A person in Minsk (country 112, a street row of locality 1), as the transfers address him.
    double addPerson(const QString &surname = QStringLiteral("ПЕТРОВ"),
                     const QString &name = QStringLiteral("ИВАН")) const
    {
        return add(QStringLiteral("v24"),
                   {{"v24__02", Value(surname)},
                    {"v24__03", Value(name)},
                    {"v24__05", Value(112)},
                    {"v24__07", Value(QStringLiteral("МИНСК"))},
                    {"v24__10", Value(1)},
                    {"v24__11", Value(QStringLiteral("СОВЕТСКАЯ"))},
                    {"v24__12", Value(QStringLiteral("3"))},
                    {"v24__16", Value(1)},
                    {"v24__17", Value(1)}});
    }

    // A working list of user 1 over the seeded organisation 1 and its national-currency account 1.
    double addList(int number) const
    {
        return add(QStringLiteral("v20_"),
                   {{"v20__03", Value(today)},
                    {"v20__04", Value(number)},
                    {"v20__05", Value(1)},
                    {"v20__09", Value(1)},
                    {"v20__10", Value(1)},
                    {"v20__11", Value(1)},
                    {"v20__12", Value(1)},
                    {"v20__13", Value(1)},
                    {"v20__16", Value(QStringLiteral("0"))},
                    {"v20__99", Value(0)}});
    }

    // A ready working transfer of `toList` with its amount rows (fee, services and VAT when not 0).
    double addTransfer(double toList, int number, const QString &flags, double amount, double fee, double services,
                       double vat, double address) const
    {
        const double key = add(QStringLiteral("v21_"),
                               {{"v21__02", Value(toList)},
                                {"v21__03", Value(QDateTime(today, QTime(9, 0)))},
                                {"v21__04", Value(number)},
                                {"v21__06", Value(address)},
                                {"v21__07", Value(flags)},
                                {"v21__08", Value(1)},
                                {"v21__09", Value(1)},
                                {"v21__99", Value(1)}});
        for (const auto &[code, value] : {std::pair{0, amount}, {1, fee}, {2, services}, {99999, vat}}) {
            if (code == 0 || value != 0)
                add(QStringLiteral("v25_"),
                    {{"v25__01", Value(key)},
                     {"v25__02", Value(code)},
                     {"v25__04", Value::currencyFromDouble(value)},
                     {"v25__05", Value::currencyFromDouble(value)}});
        }
        return key;
    }

    QTemporaryDir dir;
    QString base;
    QDate today;
    QString user = QStringLiteral("admin");
};

} // namespace remit::test
