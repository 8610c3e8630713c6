// The monthly logs and the yearly archive of the base directory: created when missing, one per
// month (year), damaged files set aside (the first copy making room when every name is taken), held
// files left to their holder, nothing shown and every failure in the error log, the caller's
// selected area kept; the files read back by python3-dbfread.

#include "core/errors/error_log_file.h"
#include "core/logs/log_tables.h"
#include "core/logs/log_tables_archive.h"
#include "platform/os/clock.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// A file that can't be opened yields a marker text instead of empty bytes, so a comparison tells a
// missing file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opening for writing alone empties an existing file first, which is how the tests replace a good
// table with damaged bytes. A failed check here marks the test as failed but returns only from
// this helper, not from the test that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The fields and rows of a table as python3-dbfread reads them; memos as hex digests.
QJsonObject readTable(const QString &path)
{
    // JSON has no type for dates or bytes, so dates travel as their text, such as "2024-07-05
    // 10:01:00", and binary memos as digest and size. The hidden _NullFlags column is kept out of
    // the field list.
    const QString script = QStringLiteral(R"(
import dbfread, hashlib, json, sys
t = dbfread.DBF(sys.argv[1], encoding='cp1251')
rows = []
for r in t:
    row = {}
    for k, v in r.items():
        if isinstance(v, (bytes, bytearray)):
            row[k] = {'sha1': hashlib.sha1(bytes(v)).hexdigest(), 'size': len(v)}
        elif v is None or isinstance(v, (int, float, str)):
            row[k] = v
        else:
            row[k] = str(v)
    rows.append(row)
print(json.dumps({'fields': [[f.name, f.type, f.length] for f in t.fields if f.name != '_NullFlags'], 'rows': rows}))
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    p.waitForFinished(60000);
    // After a failure the output is usually no valid JSON, and the caller gets an empty object
    // whose comparisons fail; the warning carries the reader's own reason.
    if (p.exitCode() != 0)
        qWarning("dbfread failed: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString fields(const QJsonObject &table)
{
    return QString::fromUtf8(QJsonDocument(table.value("fields").toArray()).toJson(QJsonDocument::Compact));
}

} // namespace

class TstLogTables : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no test sees
    // the files, areas or clock of another.
    void init();
    void monthsFirstLogIsCreatedAndTheNextMonthGetsItsOwn();
    void damagedLogsAreSetAsideInTurn();
    void tenSetAsideLogsMakeRoomForTheMonth();
    void heldLogIsLeftToItsHolder();
    // Qt Test pairs this slot with the function of the same name by its _data suffix and runs that
    // function once for each row.
    void requestIsSplitInto254Pieces_data();
    void requestIsSplitInto254Pieces();
    void log324MovesWithItsMemo();
    void archiveKeepsTheWholeFile();
    void archiveThatCannotBeWrittenLeavesTheImportAndALogEntry();

private:
    QString base() const { return m_dir->path() + QStringLiteral("/BASE"); }
    // The session is declared after the directory and so is destroyed before it: its tables are
    // closed by the time the directory is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataSession> m_session;
    // The file names come from this clock: July 2024 gives v312407 and s312407 for the month and
    // z2024 for the year.
    FixedClock m_clock{QDateTime(QDate(2024, 7, 5), QTime(10, 0, 0))};
    QString errorLogText() const
    {
        // The log is written in windows-1251, so it is decoded before a test looks for Cyrillic
        // text in it.
        return QStringDecoder("windows-1251").decode(readAll(m_dir->path() + "/LOG/ERRLOG.TXT"));
    }
    ErrorLog m_errorLog;
};

void TstLogTables::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(base()));
    m_session = std::make_unique<DataSession>();
    // Creating this cursor leaves it as the selected area. The tests later check for its alias to
    // prove that opening a log or archiving a file gave the selection back.
    m_session->createCursor("caller", Schema{Field::integer("n")});
    m_clock.set(QDateTime(QDate(2024, 7, 5), QTime(10, 0, 0)));
    m_errorLog = ErrorLog{m_dir->path(), QStringLiteral("ADMIN"), &m_clock};
}

void TstLogTables::monthsFirstLogIsCreatedAndTheNextMonthGetsItsOwn()
{
    const LogTableResult july = open_prot(*m_session, base(), m_clock);
    QVERIFY(july.open);
    QCOMPARE(m_session->selected()->alias(), QStringLiteral("caller"));
    m_session->area("v31a").append(prot301Row(m_clock.now(), "BY0000000000000000001", "request", "reply"));
    // The log is closed before its bytes are taken, so julyBytes is the finished file that the
    // August step is compared with.
    m_session->close("v31a");
    const QByteArray julyBytes = readAll(base() + "/v312407.dbf");

    // Opening again in July keeps the month's rows.
    QVERIFY(open_prot(*m_session, base(), m_clock).open);
    QCOMPARE(m_session->area("v31a").recordCount(), 1);

    // One second into August is enough to change the file name to v312408.
    m_clock.set(QDateTime(QDate(2024, 8, 1), QTime(0, 0, 1)));
    QVERIFY(open_prot(*m_session, base(), m_clock).open); // closes July's first
    QCOMPARE(m_session->area("v31a").recordCount(), 0);
    m_session->close("v31a");
    QCOMPARE(readAll(base() + "/v312407.dbf"), julyBytes);
    QCOMPARE(QDir(base()).entryList({"*.dbf"}), (QStringList{"v312407.dbf", "v312408.dbf"}));

    const QJsonObject log = readTable(base() + "/v312407.dbf");
    // The reader's list fixes the layout on disk: fields 04 to 07 take the four pieces of the
    // request and field 08 the reply.
    QCOMPARE(fields(log),
             QStringLiteral(R"([["V31__01","T",8],["V31__02","C",20],["V31__03","I",4],["V31__04","C",254],)"
                            R"(["V31__05","C",254],["V31__06","C",254],["V31__07","C",254],["V31__08","C",254]])"));
    const QJsonObject row = log.value("rows").toArray().first().toObject();
    // The id passed in has 21 characters; the last one, the 1, is lost to the field's width of 20.
    QCOMPARE(row.value("V31__02").toString(), QStringLiteral("BY000000000000000000")); // 20 characters
    QCOMPARE(row.value("V31__04").toString(), QStringLiteral("request"));
    QCOMPARE(row.value("V31__08").toString(), QStringLiteral("reply"));
}

void TstLogTables::damagedLogsAreSetAsideInTurn()
{
    // Plain text is no table, so opening must fail on the content, move the file to the first free
    // digit and create a new log under the month's name.
    writeAll(base() + "/v312407.dbf", "damaged one");
    LogTableResult r = open_prot(*m_session, base(), m_clock);
    QVERIFY(r.open);
    QCOMPARE(r.setAside, QStringLiteral("v3124070.dbf"));
    QCOMPARE(readAll(base() + "/v3124070.dbf"), QByteArray("damaged one"));
    // The session holds the newly created log, so it is closed before the file is overwritten
    // again.
    m_session->close("v31a");

    writeAll(base() + "/v312407.dbf", "damaged two");
    r = open_prot(*m_session, base(), m_clock);
    QVERIFY(r.open);
    QCOMPARE(r.setAside, QStringLiteral("v3124071.dbf"));
    QCOMPARE(readAll(base() + "/v3124070.dbf"), QByteArray("damaged one"));
    QCOMPARE(readAll(base() + "/v3124071.dbf"), QByteArray("damaged two"));
    QCOMPARE(m_session->area("v31a").recordCount(), 0);
    QCOMPARE(m_session->selected()->alias(), QStringLiteral("caller"));
}

void TstLogTables::tenSetAsideLogsMakeRoomForTheMonth()
{
    // With digits 0 to 9 all taken, no free name is left for the damaged log.
    for (int n = 0; n <= 9; ++n)
        writeAll(base() + QStringLiteral("/v312407%1.dbf").arg(n), QByteArray("kept ") + QByteArray::number(n));
    // The memo beside copy 0 has to go together with that copy; left behind, it would pair with
    // the damaged log that takes over the name.
    writeAll(base() + "/v3124070.fpt", "memo of copy 0");
    writeAll(base() + "/v312407.dbf", "damaged");
    const LogTableResult r = open_prot(*m_session, base(), m_clock, &m_errorLog);
    QVERIFY(r.open);
    QCOMPARE(r.setAside, QStringLiteral("v3124070.dbf"));
    QCOMPARE(readAll(base() + "/v3124070.dbf"), QByteArray("damaged"));
    QVERIFY(!QFile::exists(base() + "/v3124070.fpt"));
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(readAll(base() + QStringLiteral("/v312407%1.dbf").arg(n)),
                 QByteArray("kept ") + QByteArray::number(n));
    QCOMPARE(m_session->selected()->alias(), QStringLiteral("caller"));
    m_session->area("v31a").append(prot301Row(m_clock.now(), "BY1", "logged again", "ok"));
    m_session->close("v31a");
    QCOMPARE(readTable(base() + "/v312407.dbf").value("rows").toArray().size(), 1);
    // Making room and starting a new log counts as success, so it leaves no entry in the error
    // log.
    QVERIFY(!QFile::exists(m_dir->path() + "/LOG/ERRLOG.TXT"));
}

void TstLogTables::heldLogIsLeftToItsHolder()
{
    QVERIFY(open_prot(*m_session, base(), m_clock).open);
    m_session->area("v31a").append(prot301Row(m_clock.now(), "BY1", "held", "ok"));
    // Another workstation's program asks for the same month's log while this one holds it.
    DataSession other;
    const LogTableResult r = open_prot(other, base(), m_clock, &m_errorLog);
    // A log that is merely held must not be taken for a damaged one: the open fails, but nothing
    // is renamed and no new table is created.
    QVERIFY(!r.open);
    QVERIFY(r.setAside.isEmpty());
    QVERIFY(!QFile::exists(base() + "/v3124070.dbf"));
    const QString logged = errorLogText();
    QVERIFY2(logged.contains("open_prot") && logged.contains("v312407") && logged.contains(r.problem),
             qPrintable(logged));
    // The refused attempt leaves the holder's area usable, and both of its rows reach the disk.
    QCOMPARE(m_session->area("v31a").recordCount(), 1);
    m_session->area("v31a").append(prot301Row(m_clock.now(), "BY2", "still logged", "ok"));
    m_session->close("v31a");
    QCOMPARE(readTable(base() + "/v312407.dbf").value("rows").toArray().size(), 2);
}

void TstLogTables::requestIsSplitInto254Pieces_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("pieces");
    // 600 is 254 + 254 + 92 with an empty fourth piece, 1016 fills all four exactly, and 1100
    // loses its last 84 characters.
    QTest::newRow("600") << 600 << QList<int>{254, 254, 92, 0};
    QTest::newRow("1016") << 1016 << QList<int>{254, 254, 254, 254};
    QTest::newRow("1100, cut") << 1100 << QList<int>{254, 254, 254, 254};
}

void TstLogTables::requestIsSplitInto254Pieces()
{
    QFETCH(int, length);
    QFETCH(QList<int>, pieces);
    QString request;
    for (int i = 0; i < length; ++i)
        request += QChar(u'a' + i % 26);
    const Record row = prot301Row(m_clock.now(), "BY", request, QString(300, u'r'));
    QCOMPARE(row.size(), 8);
    QString joined;
    // The request's pieces sit at row indexes 3 to 6, after the time, the id and a number; index 7
    // holds the reply, cut here from 300 to 254 characters.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(row.at(3 + i).text().size(), pieces.at(i));
        joined += row.at(3 + i).text();
    }
    // Joining the pieces shows that no character is lost, repeated or moved at the borders; for
    // 600 characters, left(1016) is the whole request.
    QCOMPARE(joined, request.left(1016));
    QCOMPARE(row.at(2), Value(0));
    QCOMPARE(row.at(7).text().size(), 254);
}

void TstLogTables::log324MovesWithItsMemo()
{
    QVERIFY(open_p324(*m_session, base(), m_clock).open);
    // The request is far longer than a character field's 254 and must come back whole, as this log
    // keeps it in a memo instead of splitting it.
    m_session->area("v31a").append(prot324Row(m_clock.now(), QString(3000, u'x'), "reply"));
    m_session->close("v31a");
    QCOMPARE(readTable(base() + "/s312407.dbf")
                 .value("rows")
                 .toArray()
                 .first()
                 .toObject()
                 .value("V31__03")
                 .toString()
                 .size(),
             3000);

    writeAll(base() + "/s312407.dbf", "damaged");
    const QByteArray memo = readAll(base() + "/s312407.fpt");
    // Only the table is damaged, and its memo still belongs to it. Both must move to the set-aside
    // name, where the stray memo already in the way is replaced.
    writeAll(base() + "/s3124070.fpt", "a stray memo of no table");
    const LogTableResult r = open_p324(*m_session, base(), m_clock);
    QVERIFY(r.open);
    QCOMPARE(r.setAside, QStringLiteral("s3124070.dbf"));
    QCOMPARE(readAll(base() + "/s3124070.dbf"), QByteArray("damaged"));
    QCOMPARE(readAll(base() + "/s3124070.fpt"), memo);
    m_session->close("v31a");
    QCOMPARE(fields(readTable(base() + "/s312407.dbf")),
             QStringLiteral(R"([["V31__01","T",8],["V31__02","I",4],["V31__03","M",4],["V31__04","C",254]])"));
}

void TstLogTables::archiveKeepsTheWholeFile()
{
    // The bytes run through all 256 values, zero included, and their count of 70000 goes beyond 16
    // bits, so text conversion, a stop at a zero byte or a short length would show.
    QByteArray contents;
    for (int i = 0; i < 70000; ++i)
        contents += char(i % 256);
    // The sixty letters make the path longer than the 50 characters of its field, so the stored
    // name is its cut start.
    const QString name = m_dir->path() + "/IN/" + QString(60, u'p') + ".ZIP";
    QVERIFY(QDir().mkpath(m_dir->path() + "/IN"));
    writeAll(name, contents);

    QVERIFY(arch_zip(*m_session, base(), m_clock, name).open);
    // Unlike the log functions, which leave v31a open for the caller, arch_zip closes its area
    // again before it returns.
    QVERIFY(!m_session->isUsed("z_in"));
    QCOMPARE(m_session->selected()->alias(), QStringLiteral("caller"));
    // The clock moves by 60000 milliseconds, so the second row carries 10:01:00. The same file
    // archived twice gives two rows, not one replaced.
    m_clock.advance(60000);
    QVERIFY(arch_zip(*m_session, base(), m_clock, name).open);

    const QJsonObject archive = readTable(base() + "/z2024.dbf");
    QCOMPARE(fields(archive), QStringLiteral(R"([["V60__01","T",8],["V60__02","C",50],["V60__03","M",4]])"));
    const QJsonArray rows = archive.value("rows").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().value("V60__02").toString(), name.left(50));
    QCOMPARE(rows.at(1).toObject().value("V60__01").toString(), QStringLiteral("2024-07-05 10:01:00"));
    const QJsonObject memo = rows.at(0).toObject().value("V60__03").toObject();
    QCOMPARE(memo.value("size").toInt(), contents.size());
    QCOMPARE(memo.value("sha1").toString(),
             QString::fromLatin1(QCryptographicHash::hash(contents, QCryptographicHash::Sha1).toHex()));

    // A damaged archive is set aside under three digits and the file still gets archived.
    writeAll(base() + "/z2024.dbf", "damaged");
    const LogTableResult r = arch_zip(*m_session, base(), m_clock, name);
    QVERIFY(r.open);
    QCOMPARE(r.setAside, QStringLiteral("z2024000.dbf"));
    // The new archive holds just the file of this call; the two earlier rows were lost when the
    // table was overwritten above.
    QCOMPARE(readTable(base() + "/z2024.dbf").value("rows").toArray().size(), 1);
}

void TstLogTables::archiveThatCannotBeWrittenLeavesTheImportAndALogEntry()
{
    // A file that went before it could be read still leaves its row, and the log says why.
    const QString gone = m_dir->path() + "/IN/gone.ZIP";
    const LogTableResult missing = arch_zip(*m_session, base(), m_clock, gone, &m_errorLog);
    QVERIFY(missing.open);
    // Here open and problem are both set: the first says that the archive took the row, the second
    // why the file's contents are missing from it.
    QVERIFY(!missing.problem.isEmpty());
    QCOMPARE(readTable(base() + "/z2024.dbf").value("rows").toArray().size(), 1);

    // An archive another workstation holds is left to it; nothing is stored or shown.
    TableOptions exclusive;
    exclusive.mode = OpenMode::Exclusive;
    // This handle plays the other workstation and keeps the archive to itself until held.reset().
    auto held = Table::open(base() + "/z2024.dbf", exclusive);
    const LogTableResult r = arch_zip(*m_session, base(), m_clock, gone, &m_errorLog);
    QVERIFY(!r.open);
    QVERIFY(r.setAside.isEmpty());
    QCOMPARE(m_session->selected()->alias(), QStringLiteral("caller"));
    // The hold ends before the table is read back; the count is still one, so the refused call
    // added no row.
    held.reset();
    QCOMPARE(readTable(base() + "/z2024.dbf").value("rows").toArray().size(), 1);

    const QString logged = errorLogText();
    // One mention for each call: the unreadable file and the held archive are both logged, and the
    // second entry carries the same text as r.problem.
    QCOMPARE(logged.count("arch_zip"), 2);
    QVERIFY2(logged.contains(QStringLiteral("Файл: ") + gone) && logged.contains(r.problem), qPrintable(logged));
}

QTEST_GUILESS_MAIN(TstLogTables)
#include "tst_log_tables.moc"
