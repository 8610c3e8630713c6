// Batches of changes: the index they leave is the one single changes leave, changed rows are seen
// at once, appended ones and the index at the end, other workstations wait for them, and a writer killed inside
// one leaves an index that reports itself damaged. A read hold keeps the index's read lock across a
// run of walks. Other workstations are played by the
// table_worker program (an index read of a second open in this process would wait for ever).

#include "platform/xbase/table/table.h"
#include "platform/xbase/table_test_support.h"
#include "platform/xbase/xbase_error.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace remit;
using remit::test::errorOf;
using remit::test::workerPath;

namespace {

// The layout the worker writes: id (automatic), worker, seq, done, note.
Schema workerLayout()
{
    return Schema{Field::autoincInteger("id"), Field::integer("worker"), Field::integer("seq"), Field::logical("done"),
                  Field::memo("note")};
}

Record row(qint64 worker, qint64 seq)
{
    return Record{Value(), Value(worker), Value(seq), Value(false),
                  Value::memo(QStringLiteral("row %1/%2").arg(worker).arg(seq))};
}

TableOptions shared(int timeoutMs = 10000)
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    o.lockTimeoutMs = timeoutMs;
    return o;
}

std::unique_ptr<Table> makeTable(const QString &path, int rows)
{
    auto t = Table::create(path, workerLayout());
    t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
    t->addTag("seq", fieldKeyBinder("seq", t->schema(), "windows-1251"));
    for (int i = 1; i <= rows; ++i)
        t->append(row(0, i * 10));
    t.reset();
    return Table::open(path, shared());
}

// The records in the order of a tag.
QList<qint64> walk(Table &t, const QString &tag)
{
    QList<qint64> recnos;
    Order *order = t.tag(tag);
    for (OrderPosition at = order->first(); !at.atEnd(); at = order->next(at))
        recnos << at.recno;
    return recnos;
}

// The same changes, in a batch or one by one: keys moved, a row deleted and recalled, rows appended.
void change(Table &t)
{
    for (qint64 r = 1; r <= 40; r += 3)
        t.setValue(r, 2, Value(1000 - r));
    t.setDeleted(5, true);
    t.setDeleted(6, true);
    t.setDeleted(6, false);
    for (int i = 0; i < 30; ++i)
        t.append(row(1, 5 + i * 7));
    Record r = t.read(2);
    r[2] = Value(3);
    t.write(2, r);
}

} // namespace

class TstTableBatch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // A batch leaves the tags exactly as the same changes one by one, and its own open finds the
    // changes through the tags before it ends.
    void sameIndexAsSingleChanges()
    {
        auto single = makeTable(m_dir->filePath("single.dbf"), 50);
        auto batched = makeTable(m_dir->filePath("batched.dbf"), 50);
        change(*single);
        {
            Table::Batch batch(*batched);
            change(*batched);
            QCOMPARE(walk(*batched, "seq"), walk(*single, "seq"));
            batch.finish();
        }
        QCOMPARE(walk(*batched, "seq"), walk(*single, "seq"));
        QCOMPARE(walk(*batched, "id"), walk(*single, "id"));
        batched.reset();
        auto again = Table::open(m_dir->filePath("batched.dbf"), shared());
        QCOMPARE(again->checkIndex(), QString());
        QCOMPARE(walk(*again, "seq"), walk(*single, "seq"));
    }

    // A failure of the caller part way through: what was changed before it is in the index.
    void interruptedByTheCaller()
    {
        auto t = makeTable(m_dir->filePath("t.dbf"), 20);
        try {
            Table::Batch batch(*t);
            t->setValue(3, 2, Value(1));
            t->append(row(2, 2));
            throw XbaseError(XbaseError::RecordInUseByAnother, QStringLiteral("stopped"));
        } catch (const XbaseError &) {}
        QCOMPARE(t->checkIndex(), QString());
        QCOMPARE(walk(*t, "seq").mid(0, 2), (QList<qint64>{3, 21}));
        // The batch's file lock went with it.
        auto other = Table::open(m_dir->filePath("t.dbf"), shared(200));
        QVERIFY(other->lockRecord(1));
    }

    void refusedInsideABatch()
    {
        auto t = makeTable(m_dir->filePath("t.dbf"), 3);
        Table::Batch batch(*t);
        QCOMPARE(errorOf([&] { Table::Batch again(*t); }), int(XbaseError::CommandNotAllowed));
        QCOMPARE(errorOf([&] { Table::BulkAppend bulk(*t); }), int(XbaseError::CommandNotAllowed));
        QCOMPARE(errorOf([&] { t->reindex(); }), int(XbaseError::CommandNotAllowed));
        // A record lock and its release inside the batch leave the batch's file lock in place.
        QVERIFY(t->lockRecord(2));
        t->unlock();
        QVERIFY(t->isFileLocked());
        batch.finish();
        QVERIFY(!t->isFileLocked());
    }

    // Another workstation holds a batch: locks and appends here wait and give up, an index read
    // waits for the batch's end and then sees all of it.
    void otherWorkstationsWait()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 5).reset();
        // Opened first: an open reads the index, and would wait for the batch like any index read.
        auto here = Table::open(path, shared(300));
        QProcess holder;
        holder.start(workerPath(), {"batch-hold", path});
        QVERIFY(holder.waitForStarted(10000));
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

        // A changed row is written at once; an appended one waits in its block until the end.
        QCOMPARE(here->value(1, 2), Value(1001));
        QCOMPARE(here->recordCount(), qint64(5));
        QVERIFY(!here->lockRecord(2));
        QCOMPARE(errorOf([&] { here->append(row(3, 1)); }), int(XbaseError::FileInUseByAnother));

        QProcess reader;
        reader.start(workerPath(), {"walk", path, "seq"});
        QVERIFY(reader.waitForStarted(10000));
        QVERIFY(!reader.waitForFinished(500));
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("20 30 40 50 1001 1002"));
        QCOMPARE(here->recordCount(), qint64(6));
        QVERIFY(here->lockRecord(2));
    }

    // A read hold: walks and seeks run under one hold of the index; this open may not change a key
    // meanwhile, and another workstation's append waits for the release.
    void aReadHold()
    {
        const QString path = m_dir->filePath("t.dbf");
        auto t = makeTable(path, 5);
        QProcess writer;
        {
            Table::ReadHold hold(*t);
            QCOMPARE(walk(*t, "seq"), (QList<qint64>{1, 2, 3, 4, 5}));
            QCOMPARE(errorOf([&] { t->setValue(1, 2, Value(7)); }), int(XbaseError::CommandNotAllowed));
            QCOMPARE(errorOf([&] { Table::Batch batch(*t); }), int(XbaseError::CommandNotAllowed));
            writer.start(workerPath(), {"append", path, "1", "4"});
            QVERIFY(writer.waitForStarted(10000));
            QVERIFY(!writer.waitForFinished(500));
        }
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        t->setValue(1, 2, Value(7));
        QCOMPARE(walk(*t, "seq").size(), 6);
        QCOMPARE(t->checkIndex(), QString());
    }

    // A writer killed inside a batch: the index opens as damaged, the rows are whole, and the
    // rebuild the index check makes gives a sound index again.
    void killedInsideABatch()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 3000).reset();
        QProcess writer;
        writer.start(workerPath(), {"batch-kill", path});
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        auto t = Table::open(path);
        QVERIFY(!t->checkIndex().isEmpty());
        for (qint64 r = 1; r <= t->recordCount(); ++r)
            QCOMPARE(t->value(r, 0), Value(r));
        t->removeAllTags();
        t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
        t->addTag("seq", fieldKeyBinder("seq", t->schema(), "windows-1251"));
        QCOMPARE(t->checkIndex(), QString());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstTableBatch)
#include "tst_table_batch.moc"
