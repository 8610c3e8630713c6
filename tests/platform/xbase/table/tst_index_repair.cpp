// An index that a writer killed inside a batch left marked as being updated is rebuilt while the
// table stays shared: by the repair pass over a folder, under the table's file lock, and taken up
// again by the opens that found it unusable. A writer still at work, a sound index and a key the
// repair cannot evaluate are left alone. Other workstations are played by the table_worker program.

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/table/index_repair.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/table_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace remit;
using remit::test::workerPath;

namespace {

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

TableOptions shared()
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    o.lockTimeoutMs = 2000;
    return o;
}

void makeTable(const QString &path, int rows)
{
    auto t = Table::create(path, workerLayout());
    t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
    t->addTag("seq", fieldKeyBinder("seq", t->schema(), "windows-1251"));
    for (int i = 1; i <= rows; ++i)
        t->append(row(0, i * 10));
}

// The seq of every row in the order of the tag `seq`.
QList<qint64> bySeq(Table &t)
{
    QList<qint64> seqs;
    Order *order = t.tag("seq");
    if (!order)
        return {-1};
    for (OrderPosition at = order->first(); !at.atEnd(); at = order->next(at))
        seqs << qint64(t.value(at.recno, 2).number());
    return seqs;
}

QList<qint64> sortedSeqs(Table &t)
{
    QList<qint64> seqs;
    for (qint64 r = 1; r <= t.recordCount(); ++r)
        seqs << qint64(t.value(r, 2).number());
    std::sort(seqs.begin(), seqs.end());
    return seqs;
}

bool killWriterInsideBatch(const QString &path)
{
    QProcess writer;
    writer.start(workerPath(), {"batch-kill", path});
    return writer.waitForStarted(10000) && writer.waitForFinished(30000) && writer.exitStatus() == QProcess::CrashExit;
}

} // namespace

class TstIndexRepair : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The killed writer's index is rebuilt with the table shared by another workstation; an open
    // that had the index before and one that found it unusable both use the rebuilt one, the
    // latter from its next change on, so that change is in the index too.
    void killedBatchRebuiltWhileShared()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 2000);
        auto before = Table::open(path, shared()); // had the index before the writer died
        QVERIFY(before->tag("seq"));
        QProcess other;
        other.start(workerPath(), {"hold-open", path});
        QVERIFY(other.waitForReadyRead(10000));
        QVERIFY(killWriterInsideBatch(path));

        auto found = Table::open(path, shared()); // finds it unusable
        QVERIFY(found->indexUnusable());
        QVERIFY(IndexFile::looksInterrupted(m_dir->filePath("t.cdx")));
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList{"t.dbf"});
        QVERIFY(!IndexFile::looksInterrupted(m_dir->filePath("t.cdx")));

        found->append(row(7, 5));
        QVERIFY(!found->indexUnusable());
        auto fresh = Table::open(path, shared());
        QCOMPARE(fresh->checkIndex(), QString());
        QCOMPARE(bySeq(*fresh), sortedSeqs(*fresh));
        QCOMPARE(bySeq(*before), sortedSeqs(*fresh));
        // A second pass finds nothing to mend.
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList());
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
    }

    // An open that found the index unusable and then holds the file lock while the rows change
    // (as the list operations do) writes their keys into the index rebuilt meanwhile.
    void fileLockHolderTakesUpTheRebuiltIndex()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 200);
        QVERIFY(killWriterInsideBatch(path));
        auto found = Table::open(path, shared());
        QVERIFY(found->indexUnusable());
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList{"t.dbf"});
        QVERIFY(found->lockFile());
        found->append(row(7, 5));
        found->setValue(1, 2, Value(3));
        found->unlock();
        QVERIFY(!found->indexUnusable());
        auto fresh = Table::open(path, shared());
        QCOMPARE(fresh->checkIndex(Table::IndexCheck::Full), QString());
        QCOMPARE(bySeq(*fresh), sortedSeqs(*fresh));
    }

    // A batch still at work marks its index too, but holds its lock: the pass leaves it at once.
    void liveWriterLeftAlone()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 50);
        QProcess holder;
        holder.start(workerPath(), {"batch-hold", path});
        QVERIFY(holder.waitForReadyRead(10000));
        QVERIFY(!IndexFile::looksInterrupted(m_dir->filePath("t.cdx")));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList());
        QVERIFY(clock.elapsed() < 1000);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(Table::open(path, shared())->checkIndex(), QString());
    }

    // A workstation holding a record lock keeps the file lock from the repair: the index waits for
    // a later pass, and that pass mends it.
    void recordLockHolderDefersTheRepair()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 100);
        QVERIFY(killWriterInsideBatch(path));
        QProcess holder;
        holder.start(workerPath(), {"hold-record", path, "3"});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 300), QStringList());
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList{"t.dbf"});
        QCOMPARE(Table::open(path, shared())->checkIndex(), QString());
    }

    // A repair killed after it cut the file to its first page leaves it marked and shorter than
    // its header says: the next pass still rebuilds it.
    void repairKilledAfterTheCutFinishedByTheNext()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 2000);
        QVERIFY(killWriterInsideBatch(path));
        QFile index(m_dir->filePath("t.cdx"));
        QVERIFY(index.size() > 4096);
        QVERIFY(index.resize(4096));
        QVERIFY(IndexFile::looksInterrupted(index.fileName()));
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), shared(), 2000), QStringList{"t.dbf"});
        auto t = Table::open(path, shared());
        QCOMPARE(t->checkIndex(Table::IndexCheck::Full), QString());
        QCOMPARE(bySeq(*t), sortedSeqs(*t));
    }

    // A key the repair cannot evaluate (the program's functions not at hand) leaves the whole index
    // to the index check.
    void unboundKeyLeftToTheIndexCheck()
    {
        const QString path = m_dir->filePath("t.dbf");
        makeTable(path, 100);
        QVERIFY(killWriterInsideBatch(path));
        TableOptions blind = shared();
        blind.keyBinder = [](const QString &, const Schema &, const char *) { return KeyFunction(); };
        QCOMPARE(repairInterruptedIndexes(m_dir->path(), blind, 2000), QStringList());
        QVERIFY(IndexFile::looksInterrupted(m_dir->filePath("t.cdx")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstIndexRepair)
#include "tst_index_repair.moc"
