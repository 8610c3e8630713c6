// dbfdump, run as administrators run it: the structure line and one JSON object per record.

#include "platform/xbase/table/table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

struct Run {
    // Stays -1 when the tool does not start or runs past the timeout.
    int exitCode = -1;
    QList<QJsonObject> lines;
    QByteArray errors;
};

// Runs the tool from REMIT_BIN_DIR, or from the test's own folder when that is unset, and parses
// its output line by line. A line that is not a JSON object still counts, as an empty object, so
// lines.size() is the number of non-empty lines.
Run dbfdump(const QString &path)
{
    Run run;
    QProcess p;
    p.start(qEnvironmentVariable("REMIT_BIN_DIR", QCoreApplication::applicationDirPath()) + QStringLiteral("/dbfdump"),
            {path});
    if (!p.waitForFinished(30000))
        return run;
    run.exitCode = p.exitCode();
    run.errors = p.readAllStandardError();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            run.lines.append(QJsonDocument::fromJson(line).object());
    }
    return run;
}

} // namespace

class TstDbfdump : public QObject {
    Q_OBJECT

private slots:
    void structureAndRows();
    void missingTableIsAnError();

private:
    QTemporaryDir m_dir;
};

void TstDbfdump::structureAndRows()
{
    const QString path = m_dir.filePath("v26.dbf");
    {
        // t goes out of scope at the end of this block, before dbfdump opens the file.
        auto t =
            Table::create(path,
                          Schema{Field::autoincInteger("v26__01"), Field::dateTime("v26__02", true), Field::date("day"),
                                 Field::numeric("v26__04", 5, 2), Field::currency("sum"), Field::logical("ok"),
                                 Field::memo("v26__05", true), Field::memo("text"), Field::character("v26__06", 6)});
        // currency() takes ten-thousandths: 123400 is read back as 12.34. The first value is left
        // empty because the autoincrement field assigns it, here 1.
        t->append({Value(), Value(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 6))), Value(QDate(2024, 3, 9)), Value(1.5),
                   Value::currency(123400), Value(true), Value::binary("\x1f\x8b\x08"),
                   Value::memo(QStringLiteral("Квитанция")), Value(QStringLiteral("K001"))});
        // Gives six values for nine fields. Records count from 1, so the next call marks this one
        // deleted; it must still appear in the dump, which makes three lines with the structure.
        t->append({Value(), Value::null(), Value(QDate()), Value(0), Value::currency(0), Value(false)});
        t->setDeleted(2, true);
    }
    const Run run = dbfdump(path);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 3);
    const QJsonObject head = run.lines[0];
    QCOMPARE(head["version"].toInt(), 0x31);
    QCOMPARE(head["codepage"].toInt(), 1251);
    const QJsonArray fields = head["fields"].toArray();
    QCOMPARE(fields.size(), 9);
    // Names given in lower case come out in upper case. The whole object is compared, so an added
    // or missing key fails too.
    QCOMPARE(fields[0].toObject(),
             (QJsonObject{{"name", "V26__01"},
                          {"type", "I"},
                          {"width", 4},
                          {"decimals", 0},
                          {"nullable", false},
                          {"autoinc", true}}));
    QCOMPARE(fields[1].toObject()["nullable"].toBool(), true);
    QCOMPARE(fields[3].toObject()["decimals"].toInt(), 2);

    const QJsonObject first = run.lines[1];
    QCOMPARE(first["V26__01"].toDouble(), 1.0);
    QCOMPARE(first["V26__02"].toString(), QStringLiteral("2024-03-09T14:05:06"));
    QCOMPARE(first["DAY"].toString(), QStringLiteral("2024-03-09"));
    QCOMPARE(first["V26__04"].toDouble(), 1.5);
    QCOMPARE(first["SUM"].toDouble(), 12.34);
    QCOMPARE(first["OK"].toBool(), true);
    // The three bytes 1f 8b 08 encode to H4sI; a binary memo comes as an object with a base64 key,
    // a text memo as a plain string.
    QCOMPARE(first["V26__05"].toObject()["base64"].toString(), QStringLiteral("H4sI"));
    QCOMPARE(first["TEXT"].toString(), QStringLiteral("Квитанция"));
    // The padding to the field's width of 6 is kept.
    QCOMPARE(first["V26__06"].toString(), QStringLiteral("K001  "));
    QCOMPARE(first["_deleted"].toBool(), false);

    const QJsonObject second = run.lines[2];
    // A missing key would be undefined rather than null, so this also requires the field to be
    // present.
    QVERIFY(second["V26__02"].isNull());
    QCOMPARE(second["DAY"].toString(), QString());
    QCOMPARE(second["_deleted"].toBool(), true);
}

void TstDbfdump::missingTableIsAnError()
{
    const Run run = dbfdump(m_dir.filePath("none.dbf"));
    // The cause goes to standard error, and standard output stays empty.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.lines.isEmpty());
    QVERIFY(run.errors.contains("does not exist"));
}

QTEST_GUILESS_MAIN(TstDbfdump)
#include "tst_dbfdump.moc"
