/*
 * Runs the mkinstall tool on temporary folders and inspects what it leaves there. The results are
 * read back through the Table class, through a Python script using the dbf module, and through
 * file modes, so the tool's own messages are not the sole evidence. Other tests run it a second
 * time on a changed, read-only or incomplete installation, or give it faulty seed files.
 * REMIT_BIN_DIR must name the folder of the tool and REMIT_SOURCE_DIR the source tree, whose
 * install folder holds the shipped CONFIG.INI and seed data.
 */
#include "core/schema/schema_catalog.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace remit;

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("REMIT_SOURCE_DIR") + QStringLiteral("/install");
}

struct Run {
    int code = -1;
    QString out, err;
};

// Runs the tool with `args` and collects its exit code and both outputs. A non-empty `wrapper` is
// a command put in front: {unshare, --user} starts unshare with --user, the tool's path and then
// `args`.
Run mkinstall(const QStringList &args, const QStringList &wrapper = {})
{
    QProcess p;
    const QString tool = qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/mkinstall");
    if (wrapper.isEmpty())
        p.start(tool, args);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{tool} + args);
    p.waitForFinished(120000);
    // exitCode() means nothing after a crash, so a crash is reported as -1 and cannot pass for
    // either the 0 or the 1 the tests expect.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Reads every base table back with python3-dbf, which nobody here wrote: the fields in order with
// their types and widths, the row count, and every cell of the seed file against the stored value.
const char *kReader = R"PY(
import csv, datetime, decimal, json, os, sys
import dbf
base, seeds, expected = sys.argv[1], sys.argv[2], json.load(open(sys.argv[3]))
problems = []
def same(field, stored, cell):
    kind = field[1]
    if cell in ('{today}', '{now}'):
        return stored is not None
    if kind in 'CM':
        return (stored or '').rstrip() == cell
    if kind in 'NFIBY':
        return abs(float(stored or 0) - float(cell or 0)) < 0.00015
    if kind == 'D':
        return (stored.isoformat() if stored else '') == cell
    return True
for name, fields in expected.items():
    path = os.path.join(base, name + '.dbf')
    try:
        t = dbf.Table(path)
        t.open(dbf.READ_ONLY)
    except Exception as e:
        problems.append('%s: does not open: %s' % (name, e)); continue
    want = [f[0].lower() for f in fields]
    if t.field_names != want:
        problems.append('%s: fields %s, expected %s' % (name, t.field_names, want))
    else:
        for f in fields:
            kind, width = t.field_info(f[0].lower())[:2]
            if chr(kind) != f[1] or width != f[2]:
                problems.append('%s.%s: %s(%d), expected %s(%d)' % (name, f[0], chr(kind), width, f[1], f[2]))
    seed = os.path.join(seeds, name + '.csv')
    rows = list(csv.DictReader(open(seed, encoding='utf-8'))) if os.path.exists(seed) else []
    # v09 has no seed: its one row is the first administrator.
    if len(t) != len(rows) + (name == 'v09'):
        problems.append('%s: %d rows, the seed has %d' % (name, len(t), len(rows)))
    byname = {f[0].lower(): f for f in fields}
    for i, (record, row) in enumerate(zip(t, rows)):
        for column, cell in row.items():
            stored = record[column.lower()]
            if not same(byname[column.lower()], stored, cell):
                problems.append('%s row %d %s: %r, the seed says %r' % (name, i + 1, column, stored, cell))
    t.close()
print('\n'.join(problems[:40]))
sys.exit(1 if problems else 0)
)PY";

} // namespace

class TestMkinstall : public QObject {
    Q_OBJECT
private slots:
    void buildsAnInstallationEveryReaderOpens()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("inst"));
        const Run run = mkinstall({target});
        QVERIFY2(run.code == 0, qPrintable(run.err));

        for (const char *folder :
             {"BASE", "DATA", "LOG", "TEMP", "REPORTS", "BITMAPS", "IMPORT", "EXPORT", "ARCH", "SHM"})
            QVERIFY2(QFileInfo(target + QLatin1Char('/') + QLatin1String(folder)).isDir(), folder);
        // The configuration must arrive byte for byte, while the seed folder is input for the tool
        // and must not turn up in the installation.
        QFile shipped(sourceDir() + QStringLiteral("/CONFIG.INI")), made(target + QStringLiteral("/CONFIG.INI"));
        QVERIFY(shipped.open(QIODevice::ReadOnly) && made.open(QIODevice::ReadOnly));
        QCOMPARE(made.readAll(), shipped.readAll());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/seed")));

        QJsonObject expected;
        // The expected layout comes from the schema catalog, as table name to a list of [name,
        // type, width, decimals]. The Python reader compares the first three entries of each field
        // and ignores the decimals.
        for (const TableLayout &t : SchemaCatalog::shippedTables()) {
            QJsonArray fields;
            for (const Field &f : t.schema)
                fields.append(QJsonArray{f.name, QString(QChar::fromLatin1(f.type)), f.width, f.decimals});
            expected.insert(t.name, fields);
        }
        QFile json(dir.filePath(QStringLiteral("expected.json")));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(expected).toJson());
        // Closed before Python starts, so that the buffered JSON is in the file when the reader
        // loads it.
        json.close();

        QProcess python;
        // The three arguments after the script are its sys.argv[1] to sys.argv[3]: the tables, the
        // seed files and the expected layout. It prints up to 40 problems and exits with 1 if it
        // found one, so its output serves as the failure message.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kReader), target + QStringLiteral("/BASE"),
                      sourceDir() + QStringLiteral("/seed"), json.fileName()});
        QVERIFY(python.waitForFinished(120000));
        QVERIFY2(python.exitCode() == 0,
                 qPrintable(QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError())));
    }

    // Every tag v16 names is built, and the first tag of each table covers every row, as the index
    // check at login expects; the keys the tables assign go on after the seed rows.
    void tablesCarryTheirTagsAndCountOn()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("inst/BASE"));
        QVERIFY(mkinstall({dir.filePath(QStringLiteral("inst"))}).code == 0);

        // Field 0 of v16 holds a table name and field 1 one of its tags. Records count from 1 and
        // fields from 0; trimming removes the padding of the stored text. Tags are collected per
        // table in record order.
        auto v16 = Table::open(base + QStringLiteral("/v16.dbf"));
        QMap<QString, QStringList> tags;
        for (qint64 r = 1; r <= v16->recordCount(); ++r)
            tags[v16->value(r, 0).text().trimmed()] << v16->value(r, 1).text().trimmed();
        // Guards the loop below, which would pass without checking a thing if v16 were empty.
        QVERIFY(tags.contains(QStringLiteral("v26")) && tags.contains(QStringLiteral("v31")));
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            auto t = Table::open(base + QLatin1Char('/') + it.key() + QStringLiteral(".dbf"));
            // Compares lists, so the tags must also stand in the order in which v16 names them.
            QCOMPARE(t->tagNames(), it.value());
            QVERIFY2(t->checkIndex().isEmpty(), qPrintable(it.key() + QStringLiteral(": ") + t->checkIndex()));
        }

        auto v04 = Table::open(base + QStringLiteral("/v04.dbf"));
        // Seed rows are numbered from 1 without gaps, so after n rows the counter must stand at n
        // + 1. The empty record appended next leaves its key to the table, and that key has to
        // equal its record number.
        QCOMPARE(v04->nextAutoinc(0), qint32(v04->recordCount() + 1));
        const qint64 recno = v04->append(Record{});
        QCOMPARE(v04->value(recno, 0).number(), double(recno));
    }

    void refreshKeepsWhatTheInstallationHolds()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("inst"));
        QVERIFY(mkinstall({target}).code == 0);

        {
            // Changes a cell of a seeded table, which a rebuild from the seed would overwrite. The
            // block ends the use of v12 before the tool runs again.
            auto v12 = Table::open(target + QStringLiteral("/BASE/v12.dbf"));
            v12->setValue(2, 3, Value(QStringLiteral("41")));
        }
        // Takes one table away, so the second run has to handle both cases: keep the tables that
        // exist and make the one that is gone.
        QFile::remove(target + QStringLiteral("/BASE/v31.dbf"));
        QFile config(target + QStringLiteral("/CONFIG.INI"));
        QVERIFY(config.open(QIODevice::Append));
        config.write("[Local]\r\nMine=1\r\n");
        config.close();

        const Run again = mkinstall({target});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        // The messages show which path each table took; the checks after them confirm it from the
        // files, since a table reported as kept could still have been changed.
        QVERIFY(again.out.contains(QStringLiteral("table v12: kept")));
        QVERIFY(again.out.contains(QStringLiteral("table v31: 0 rows")));
        auto v12 = Table::open(target + QStringLiteral("/BASE/v12.dbf"));
        QCOMPARE(v12->value(2, 3).text().trimmed(), QStringLiteral("41"));
        // config was closed after the append, so the same object can be opened again, now for
        // reading. The added lines must still be at the very end of the file.
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().endsWith("Mine=1\r\n"));
        auto v31 = Table::open(target + QStringLiteral("/BASE/v31.dbf"));
        QCOMPARE(v31->tagNames(), QStringList{QStringLiteral("v31__01")});
    }

    // BASE belongs to the operators' group and to nobody else; so does every table made in it.
    void baseIsSharedByTheGroupAlone()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("inst/BASE"));
        QVERIFY(mkinstall({dir.filePath(QStringLiteral("inst"))}).code == 0);
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(base).constData(), &st), 0);
        // The mask 07777 keeps the special bits as well. 02770 is full access for owner and group,
        // none for others, plus the set-group-ID bit, through which files created in the folder
        // take over its group.
        QCOMPARE(st.st_mode & 07777, 02770u);
        // Hidden files are listed too, so a dot file with a looser mode would also fail. The check
        // for v09.dbf makes sure that the list is not empty.
        const QStringList files = QDir(base).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(files.contains(QStringLiteral("v09.dbf")));
        for (const QString &f : files) {
            QCOMPARE(stat(QFile::encodeName(base + u'/' + f).constData(), &st), 0);
            // 0660 is read and write for owner and group: the group can change the tables, others
            // cannot even read them.
            QVERIFY2((st.st_mode & 0777) == 0660, qPrintable(f));
        }
    }

    // An installation nobody may write is refused with that cause, not taken for one in use.
    void readOnlyInstallationSaysSo()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("inst"));
        QVERIFY(mkinstall({target}).code == 0);
        // As root, the files are read-only only to a process without root's powers over them.
        QStringList wrapper;
        // Root is not stopped by missing write bits. In a new user namespace the tool loses that
        // power over files belonging to the outer one, so the permissions count again.
        if (geteuid() == 0) {
            // Tries the namespace with a harmless command first, because some systems forbid
            // creating one; the test is then skipped instead of failing for an unrelated reason.
            if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")}) != 0)
                QSKIP("no user namespaces to give up root's powers in");
            wrapper = QStringList{QStringLiteral("unshare"), QStringLiteral("--user")};
        }
        // Takes the write bits from the target folder and everything below it, or gives the
        // owner's back. Group write is not restored: a table goes from 0660 to 0440 and then to
        // 0640, which is enough for the test to delete files. The paths are gathered before the
        // first permission changes.
        const auto setWritable = [&](bool writable) {
            QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            QStringList paths{target};
            while (it.hasNext())
                paths << it.next();
            for (const QString &p : paths) {
                const QFileDevice::Permissions now = QFile::permissions(p);
                QFile::setPermissions(p,
                                      writable ? now | QFileDevice::WriteOwner
                                               : now
                                              & ~(QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                  | QFileDevice::WriteOther | QFileDevice::WriteUser));
            }
        };
        setWritable(false);
        const Run run = mkinstall({target, QStringLiteral("--admin-password"), QStringLiteral("x")}, wrapper);
        // Restored before the result is checked, because a failing check returns from the test at
        // once and the temporary folder could then not be emptied. Removing v31.dbf below needs a
        // writable BASE as well.
        setWritable(true);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("read-only")) && !run.err.contains(QStringLiteral("locked")),
                 qPrintable(run.err));

        // A base table that is missing cannot be made there either, and says why.
        QFile::remove(target + QStringLiteral("/BASE/v31.dbf"));
        setWritable(false);
        const Run missing = mkinstall({target}, wrapper);
        setWritable(true);
        QCOMPARE(missing.code, 1);
        QVERIFY2(missing.err.contains(QStringLiteral("read-only")), qPrintable(missing.err));
    }

    void badSeedDataIsRefusedBeforeAnyTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "v12.csv"
                                       << "v12__01,v12__77\n1,x\n"
                                       << "v12.csv:1: v12 has no field v12__77";
        QTest::newRow("keys out of order") << "v04.csv"
                                           << "v04__01,v04__02\n1,933\n3,840\n"
                                           << "v04.csv:3: v04__01 is 3";
        QTest::newRow("text too long") << "v12.csv"
                                       << "v12__02\nnewperevodx1\n"
                                       << "v12.csv:2: v12__02";
        QTest::newRow("number too wide") << "v04.csv"
                                         << "v04__02\n9330\n"
                                         << "v04.csv:2: v04__02";
        QTest::newRow("not a date") << "v05.csv"
                                    << "v05__03\n31.12.2024\n"
                                    << "v05.csv:2: v05__03";
        // These characters have no code in code page 1251, so they could not be stored without
        // loss.
        QTest::newRow("character outside 1251") << "v11.csv"
                                                << "v11__03\n\"日本\"\n"
                                                << "v11.csv:2: v11__03";
        QTest::newRow("stray quote") << "v29.csv"
                                     << "v29__02\na\"b\n"
                                     << "v29.csv:2: a quote inside";
        // The header names two columns and the row has one cell; the message gives the number of
        // cells found.
        QTest::newRow("cell missing") << "v29.csv"
                                      << "v29__02,v29__03\nx\n"
                                      << "v29.csv:2: 1 cells";
        QTest::newRow("no such table") << "v99.csv"
                                       << "a\n1\n"
                                       << "no table of the installation is called v99";
    }
    void badSeedDataIsRefusedBeforeAnyTable()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("src"));
        // The source folder holds the one planted seed file and no CONFIG.INI, and the message
        // must still be about the seed.
        QVERIFY(QDir().mkpath(source + QStringLiteral("/seed")));
        QFile seed(source + QStringLiteral("/seed/") + file);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        // Seed files are UTF-8, which also lets the row with characters outside 1251 reach the
        // tool intact.
        seed.write(text.toUtf8());
        seed.close();

        const QString target = dir.filePath(QStringLiteral("inst"));
        const Run run = mkinstall({target, QStringLiteral("--from"), source});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The list is also empty when BASE does not exist, so the tool may stop before or after
        // making the folder, as long as no file is in it.
        QVERIFY(QDir(target + QStringLiteral("/BASE")).entryList(QDir::Files).isEmpty());
    }
};

// No display is needed: the test uses files and child processes, and QCoreApplication is enough
// for those.
QTEST_GUILESS_MAIN(TestMkinstall)
#include "tst_mkinstall.moc"
