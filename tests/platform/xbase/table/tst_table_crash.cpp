// A writer killed (SIGKILL) in the middle of its appends: the table opens with every row it
// committed, the index check sees what the index missed, and a rebuild repairs it.

#include "platform/xbase/table/table.h"
#include "platform/xbase/table_test_support.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace remit;
using remit::test::workerPath;

namespace {

Schema workerLayout()
{
    return Schema{Field::autoincInteger("id"), Field::integer("worker"), Field::integer("seq"), Field::logical("done"),
                  Field::memo("note")};
}

quint32 headerCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(8);
    return head.size() == 8 ? qFromLittleEndian<quint32>(head.constData() + 4) : 0;
}

// Every row the table counts must be whole: its number, its key and its memo agree.
void verifyRows(Table &t)
{
    for (qint64 r = 1; r <= t.recordCount(); ++r) {
        const Record v = t.read(r);
        QCOMPARE(v.at(0), Value(r));
        QCOMPARE(v.at(2), Value(r));
        QCOMPARE(v.at(4).text(), QStringLiteral("row 0/%1").arg(r));
    }
}

// Repairs the index the way the program's index check does: rebuild when damaged, make anew when
// the file itself is gone or unreadable.
void repair(Table &t)
{
    if (t.hasIndexFile() && t.tagNames().size() == 2) {
        t.reindex();
    } else {
        t.removeAllTags();
        t.addTag("id", fieldKeyBinder("id", t.schema(), "windows-1251"));
        t.addTag("seq", fieldKeyBinder("seq", t.schema(), "windows-1251"));
    }
}

} // namespace

class TstTableCrash : public QObject {
    Q_OBJECT

private slots:
    void init();
    void killedWhileAppending_data();
    void killedWhileAppending();
    void killedDuringBulkAppend();

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstTableCrash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath("crash.dbf");
    auto t = Table::create(m_path, workerLayout());
    t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
    t->addTag("seq", fieldKeyBinder("seq", t->schema(), "windows-1251"));
}

void TstTableCrash::killedWhileAppending_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("early") << 100;
    QTest::newRow("later") << 700;
}

void TstTableCrash::killedWhileAppending()
{
    QFETCH(int, rows);
    QProcess writer;
    writer.start(workerPath(), {"append-forever", m_path});
    QVERIFY(writer.waitForStarted(10000));
    int reported = 0;
    while (reported < rows) {
        QVERIFY2(writer.waitForReadyRead(20000), "the writer stopped writing");
        while (writer.canReadLine())
            reported = writer.readLine().trimmed().toInt();
    }
    writer.kill(); // SIGKILL, wherever it stands
    QVERIFY(writer.waitForFinished(10000));

    auto t = Table::open(m_path);
    QVERIFY(t->recordCount() >= reported);
    verifyRows(*t);
    const QString damage = t->checkIndex();
    if (!damage.isEmpty())
        qInfo("the index check found: %s", qPrintable(damage));
    repair(*t);
    QCOMPARE(t->checkIndex(), QString());
    // The table goes on where it stood.
    const qint64 next = t->recordCount() + 1;
    QCOMPARE(
        t->append({Value(), Value(0), Value(next), Value(false), Value::memo(QStringLiteral("row 0/%1").arg(next))}),
        next);
    verifyRows(*t);
}

void TstTableCrash::killedDuringBulkAppend()
{
    QProcess writer;
    writer.start(workerPath(), {"bulk-forever", m_path});
    QVERIFY(writer.waitForStarted(10000));
    // A bulk append commits block by block and brings the tags up to date only at its end, so a
    // kill after some blocks leaves rows the index does not know.
    for (int i = 0; i < 2000 && headerCount(m_path) < 20000; ++i)
        QTest::qWait(5);
    writer.kill();
    QVERIFY(writer.waitForFinished(10000));
    const quint32 committed = headerCount(m_path);
    QVERIFY(committed >= 20000);

    auto t = Table::open(m_path);
    QCOMPARE(t->recordCount(), qint64(committed));
    verifyRows(*t);
    QVERIFY(!t->checkIndex().isEmpty());
    repair(*t);
    QCOMPARE(t->checkIndex(), QString());
    QCOMPARE(t->tag("seq")->entryCount(), qint64(committed));
}

QTEST_GUILESS_MAIN(TstTableCrash)
#include "tst_table_crash.moc"
