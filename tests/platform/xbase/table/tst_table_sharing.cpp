// Several workstations on one table: open modes, record and file locks with their retry, and
// processes appending at once. Other workstations are played by second opens in this process
// (OFD locks exclude them like other processes) and by the table_worker program.

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/table_test_support.h"
#include "platform/xbase/xbase_error.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace remit;
using remit::test::errorOf;
using remit::test::workerPath;

namespace {

// The layout the worker writes: id (automatic), worker, seq, done, note.
Schema workerLayout()
{
    // The checks below and the rows written by the worker rely on these positions, 0 to 4.
    return Schema{Field::autoincInteger("id"), Field::integer("worker"), Field::integer("seq"), Field::logical("done"),
                  Field::memo("note")};
}

// Tests that expect a refusal pass a few hundred milliseconds, because a failing lock attempt
// lasts as long as the timeout; the long default is for locks that should succeed.
TableOptions shared(int timeoutMs = 10000)
{
    TableOptions o;
    o.mode = OpenMode::Shared;
    o.lockTimeoutMs = timeoutMs;
    return o;
}

// A worker process that holds something until it is told to let go or is killed.
class Holder {
public:
    // Returns only once the worker has printed "ready", so a test cannot run ahead of the lock it
    // wants to meet. A constructor cannot report a failed check to Qt Test, so the outcome is kept
    // for the test to verify through ready().
    explicit Holder(const QStringList &args)
    {
        m_process.start(workerPath(), args);
        m_ready = m_process.waitForStarted(10000) && m_process.waitForReadyRead(20000)
            && m_process.readLine().trimmed() == "ready";
    }
    // A failed check returns early from a test; killing the worker here keeps it from holding the
    // table beyond that.
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool ready() const { return m_ready; }
    // Closing the worker's input is the signal to let go. Waiting for its exit means that its
    // locks are gone when this returns.
    void release()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    // The worker gets no chance to unlock or close anything, so whatever is freed afterwards was
    // freed by the system.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

// Each test starts from the table made by init(): three rows with ids 1 to 3, closed again so that
// the test can choose its own open mode.
class TstTableSharing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void exclusiveAndSharedExcludeEachOther();
    void otherProcessExclusiveRefusesOpen();
    void recordLockElsewhereFailsAfterRetry();
    void locksDieWithTheirProcess();
    void oneRecordLockPerTable();
    void fileLockHoldsOffAppendsAndRecordLocks();
    void fileLockWaitsForBulkAppend();
    void concurrentAppendersLoseNothing();

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstTableSharing::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath("shared.dbf");
    auto t = Table::create(m_path, workerLayout());
    // Worker 9 is outside the numbers 1 to 6 used by the concurrent appenders, so seed rows cannot
    // be taken for theirs.
    for (int i = 1; i <= 3; ++i)
        t->append({Value(), Value(9), Value(i), Value(false), Value::memo("seed")});
}

void TstTableSharing::exclusiveAndSharedExcludeEachOther()
{
    {
        // Opening without options means exclusive use, as the next line confirms; the bare opens
        // further down rely on it.
        auto exclusive = Table::open(m_path);
        QVERIFY(exclusive->isExclusive());
        QCOMPARE(errorOf([&] { Table::open(m_path, shared()); }), int(XbaseError::FileInUseByAnother));
        QCOMPARE(errorOf([&] { Table::open(m_path); }), int(XbaseError::FileInUseByAnother));
    }
    auto a = Table::open(m_path, shared());
    auto b = Table::open(m_path, shared());
    // Two shared users get along, but either one is enough to keep an exclusive open out.
    QCOMPARE(errorOf([&] { Table::open(m_path); }), int(XbaseError::FileInUseByAnother));
    // Structure changes need the table to themselves.
    QCOMPARE(errorOf([&] { a->pack(); }), int(XbaseError::ExclusiveRequired));
    // Creating over a table in use must be refused before the file is touched; the count of 3 read
    // through b shows that the rows are still there.
    QCOMPARE(errorOf([&] { Table::create(m_path, workerLayout()); }), int(XbaseError::FileInUseByAnother));
    QCOMPARE(b->recordCount(), 3);
    a.reset();
    b.reset();
    // Both shared users have to be gone before this can succeed.
    QVERIFY(Table::open(m_path)->isExclusive());
}

void TstTableSharing::otherProcessExclusiveRefusesOpen()
{
    {
        Holder holder({"hold-open", m_path, "exclusive"});
        QVERIFY(holder.ready());
        QCOMPARE(errorOf([&] { Table::open(m_path, shared()); }), int(XbaseError::FileInUseByAnother));
        // The lock ends with the process, so the shared open after it works at once.
        holder.release();
        QVERIFY(Table::open(m_path, shared()));
    }
    // The reverse case: a sharer in another process keeps out an exclusive open but not a second
    // shared one.
    Holder holder({"hold-open", m_path, "shared"});
    QVERIFY(holder.ready());
    QCOMPARE(errorOf([&] { Table::open(m_path); }), int(XbaseError::FileInUseByAnother));
    QVERIFY(Table::open(m_path, shared()));
}

void TstTableSharing::recordLockElsewhereFailsAfterRetry()
{
    Holder holder({"hold-record", m_path, "2"});
    QVERIFY(holder.ready());
    auto t = Table::open(m_path, shared(300));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!t->lockRecord(2));
    // The refusal must come after the retry time of 300 ms, not at the first attempt; 280 leaves
    // some slack for the clock.
    QVERIFY2(clock.elapsed() >= 280, "gave up before the retry time");
    QVERIFY(!t->isRecordLocked(2));
    // Other records and plain reads are not held up.
    QVERIFY(t->lockRecord(1));
    QCOMPARE(t->value(2, 2), Value(2));
    // A file lock waits for every record lock of others.
    t->unlock();
    QVERIFY(!t->lockFile());
    holder.release();
    QVERIFY(t->lockRecord(2));
    // The table's own lock on record 2 does not stand in the way of its file lock.
    QVERIFY(t->lockFile());
}

void TstTableSharing::locksDieWithTheirProcess()
{
    Holder holder({"hold-file", m_path});
    QVERIFY(holder.ready());
    auto t = Table::open(m_path, shared(200));
    // A lock on the file held elsewhere also covers each single record.
    QVERIFY(!t->lockRecord(1));
    holder.kill();
    // kill() has waited for the process to end, so the short timeout of 200 ms is enough here.
    QVERIFY(t->lockRecord(1));
}

// Two opens in one process take turns on records 1 and 2. Taking a new record lock gives up the
// previous one, but only if the new one is obtained.
void TstTableSharing::oneRecordLockPerTable()
{
    auto a = Table::open(m_path, shared(100));
    auto b = Table::open(m_path, shared(100));
    QVERIFY(a->lockRecord(1));
    QVERIFY(a->lockRecord(2)); // lets go of record 1
    QVERIFY(!a->isRecordLocked(1));
    QVERIFY(b->lockRecord(1));
    QVERIFY(!b->lockRecord(2));
    QVERIFY(b->isRecordLocked(1)); // a failed attempt keeps what was held
    a->unlock();
    QVERIFY(b->lockRecord(2));
    QVERIFY(!b->isRecordLocked(1));
    // A record number beyond the three rows raises an error, unlike a lock held by another, which
    // returns false.
    QCOMPARE(errorOf([&] { b->lockRecord(99); }), int(XbaseError::RecordOutOfRange));
}

void TstTableSharing::fileLockHoldsOffAppendsAndRecordLocks()
{
    auto a = Table::open(m_path, shared(200));
    auto b = Table::open(m_path, shared(200));
    QVERIFY(a->lockFile());
    // Record 3 was never locked by itself; the file lock makes it count as locked.
    QVERIFY(a->isRecordLocked(3));
    // An append that cannot get its lock throws, while lockRecord() below reports the same
    // obstacle by returning false.
    QCOMPARE(errorOf([&] { b->append({Value(), Value(2)}); }), int(XbaseError::FileInUseByAnother));
    QVERIFY(!b->lockRecord(1));
    QCOMPARE(b->recordCount(), 3);
    // The holder of the file lock appends, and the others see the row at once.
    QCOMPARE(a->append({Value(), Value(1), Value(4)}), 4);
    QCOMPARE(b->recordCount(), 4);
    // Key 4 follows the three seed rows directly, so the append refused to b used up no number.
    QCOMPARE(b->value(4, 0), Value(4));
    a->unlock();
    QCOMPARE(b->append({Value(), Value(2), Value(5)}), 5);
    // Each open sees the rows and the numbering of the other through the file: b's row gets key 5
    // after a's 4.
    QCOMPARE(a->value(5, 0), Value(5));
}

void TstTableSharing::fileLockWaitsForBulkAppend()
{
    auto a = Table::open(m_path, shared(200));
    auto b = Table::open(m_path, shared(200));
    {
        // From here until the bulk append ends, others can neither lock the file nor append.
        Table::BulkAppend bulk(*a);
        a->append({Value(), Value(1), Value(4)});
        QVERIFY(!b->lockFile());
        QCOMPARE(errorOf([&] { b->append({Value(), Value(2), Value(5)}); }), int(XbaseError::FileInUseByAnother));
        // The holder of a bulk append may take the file lock and let it go again meanwhile.
        QVERIFY(a->lockFile());
        a->unlock();
        // Letting the file lock go must not end the hold of the bulk append, so b is still
        // refused.
        QVERIFY(!b->lockFile());
        a->append({Value(), Value(1), Value(5)});
        bulk.finish();
    }
    // Three seed rows and two from a; the append refused to b left nothing.
    QCOMPARE(b->recordCount(), 5);
    QVERIFY(b->lockFile());
    // A change to a single value also has to wait for the file lock of another, and goes through
    // once b has let go.
    QCOMPARE(errorOf([&] { a->setValue(1, 2, Value(9)); }), int(XbaseError::FileInUseByAnother));
    b->unlock();
    a->setValue(1, 2, Value(9));
    QCOMPARE(b->value(1, 2), Value(9));
}

void TstTableSharing::concurrentAppendersLoseNothing()
{
    {
        // Tags need exclusive use, and the block closes the table again, as otherwise the workers
        // could not open it shared.
        auto t = Table::open(m_path);
        t->addTag("id", fieldKeyBinder("id", t->schema(), "windows-1251"));
        // The second tag is descending, so the workers maintain both directions of order at once.
        t->addTag("seq", fieldKeyBinder("seq", t->schema(), "windows-1251"), true);
    }
    const int workers = 6;
    const int rows = 300;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 1; w <= workers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->start(workerPath(), {"append", m_path, QString::number(rows), QString::number(w)});
        processes.push_back(std::move(p));
    }
    // Meanwhile this process reads and locks too, as a workstation looking at the same table would.
    auto watcher = Table::open(m_path, shared());
    qint64 seen = 0;
    for (auto &p : processes) {
        // Each wait of 20 ms that ends with the worker still running gives the watcher another
        // look at the table.
        while (!p->waitForFinished(20)) {
            const qint64 count = watcher->recordCount();
            // The count may only grow; a smaller one would mean that one appender had overwritten
            // the count of another.
            QVERIFY(count >= seen);
            seen = count;
            // Row n must carry id n even in the middle of the run, because record and key are
            // handed out together. A lock that cannot be had is simply skipped until the next
            // look.
            if (count > 3 && watcher->lockRecord(count)) {
                QCOMPARE(watcher->value(count, 0), Value(count));
                watcher->unlock();
            }
        }
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }

    // Six workers with 300 rows each and the three seed rows make 1803.
    const qint64 total = 3 + qint64(workers) * rows;
    QCOMPARE(watcher->recordCount(), total);
    QSet<qint64> ids;
    // Pairs of worker and sequence number. Duplicates fall together in a set, so its size of 1800
    // below shows that each row arrived exactly once.
    QSet<QPair<qint64, qint64>> made;
    for (qint64 r = 1; r <= total; ++r) {
        const Record v = watcher->read(r);
        ids.insert(qint64(v.at(0).number()));
        // The seed rows have done set to false and another note, so they are left out of these
        // checks.
        if (r > 3) {
            QVERIFY(v.at(3).logical());
            made.insert({qint64(v.at(1).number()), qint64(v.at(2).number())});
            QCOMPARE(v.at(4).text(), QStringLiteral("row %1/%2").arg(v.at(1).number()).arg(v.at(2).number()));
        }
    }
    // 1803 different ids with the lowest 1 and the highest 1803 leave no room for a gap or a
    // repeat.
    QCOMPARE(ids.size(), int(total));
    QCOMPARE(*std::min_element(ids.begin(), ids.end()), 1);
    QCOMPARE(*std::max_element(ids.begin(), ids.end()), total);
    QCOMPARE(made.size(), workers * rows);
    QCOMPARE(watcher->nextAutoinc(0), qint32(total + 1));

    QCOMPARE(watcher->checkIndex(), QString());
    Order *byId = watcher->tag("id");
    QVERIFY(byId);
    qint64 expected = 1;
    // Walks the index alone and compares its keys with the encodings of 1, 2, 3 and so on; a
    // missing, doubled or misplaced entry breaks the row at once. The final 1804 shows that the
    // walk did not stop early.
    for (OrderPosition p = byId->first(); !p.atEnd(); p = byId->next(p), ++expected)
        QCOMPARE(p.key, encodeKey(Value(expected)));
    QCOMPARE(expected, total + 1);
}

QTEST_GUILESS_MAIN(TstTableSharing)
#include "tst_table_sharing.moc"
