// Operation journals: entries read back as written, a torn last entry dropped and cut off before
// the next one, and the claims of recoverers: a journal whose writer lives is left alone, one whose
// writer died is claimed by exactly one of several recoverers starting together. Other workstations
// are played by the table_worker program.

#include "platform/xbase/table/operation_journal.h"
#include "platform/xbase/table_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace remit;
using remit::test::workerPath;

namespace {

QStringList journalsIn(const QString &folder)
{
    return QDir(folder).entryList({"op-*"}, QDir::Files);
}

} // namespace

class TstOperationJournal : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void fieldsReadBackAsWritten()
    {
        const QDateTime at(QDate(2024, 3, 15), QTime(10, 30, 5, 250));
        JournalFields out;
        out.u8(7).u16(65000).u32(4000000000u).i64(-5).f64(2.675).text("Список №3").date(QDate(2024, 2, 29)).date({});
        out.dateTime(at).dateTime({});
        JournalReader in(out.data());
        QCOMPARE(in.u8(), quint8(7));
        QCOMPARE(in.u16(), quint16(65000));
        QCOMPARE(in.u32(), 4000000000u);
        QCOMPARE(in.i64(), qint64(-5));
        QCOMPARE(in.f64(), 2.675);
        QCOMPARE(in.text(), QString("Список №3"));
        QCOMPARE(in.date(), QDate(2024, 2, 29));
        QVERIFY(!in.date().isValid());
        QCOMPARE(in.dateTime(), at);
        QVERIFY(!in.dateTime().isValid());
        QVERIFY(in.ok() && in.atEnd());
        // Past the end: zeros, and the reader remembers.
        QCOMPARE(in.u32(), 0u);
        QVERIFY(!in.ok());
        // A count the rest cannot hold is refused.
        JournalFields big;
        big.u32(1000000).u32(1);
        JournalReader counted(big.data());
        QCOMPARE(counted.count(4), 0u);
        QVERIFY(!counted.ok());
    }

    // Entries come back in order; a journal whose last entry was cut short reads up to it, and a
    // recoverer that claims it writes after the last sound entry.
    void tornTailDroppedAndCutOff()
    {
        const QString folder = m_dir->filePath("journal");
        QString path;
        {
            auto j = JournalFile::begin(folder, 3);
            path = j->path();
            j->append(1, "first", true);
            j->append(2, QByteArray(1000, 'x'));
            j->append(3, {});
            const JournalContents c = j->contents();
            QCOMPARE(c.kind, 3u);
            QCOMPARE(c.entries.size(), size_t(3));
            QCOMPARE(c.entries[1].payload, QByteArray(1000, 'x'));
            QCOMPARE(c.entries[2].type, quint16(3));
            QVERIFY(!c.torn);
            QVERIFY(c.created.isValid());
            j->abandon(); // the writer stops without finishing
        }
        QCOMPARE(journalsIn(folder).size(), 1);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.resize(f.size() - 1); // the last entry, which was empty, loses a byte of its head
            f.seek(0);
            const std::optional<JournalContents> torn = parseJournal(f.readAll());
            QVERIFY(torn && torn->torn);
            QCOMPARE(torn->entries.size(), size_t(2));
        }
        PendingJournals pending = PendingJournals::claim(folder, 100);
        QCOMPARE(pending.claimed.size(), size_t(1));
        QCOMPARE(pending.busy, 0);
        JournalFile &claimed = *pending.claimed.front();
        QCOMPARE(claimed.kind(), 3u);
        JournalContents c = claimed.contents();
        QVERIFY(!c.torn); // cut off by the claim
        QCOMPARE(c.entries.size(), size_t(2));
        claimed.append(9, "recovered");
        c = claimed.contents();
        QVERIFY(!c.torn);
        QCOMPARE(c.entries.size(), size_t(3));
        QCOMPARE(c.entries[2].payload, QByteArray("recovered"));
        claimed.finish();
        QVERIFY(journalsIn(folder).isEmpty());
    }

    void damagedBytesAreNotAJournal_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("magic") << 0;
        QTest::newRow("version") << 8;
        QTest::newRow("kind") << 24;
        QTest::newRow("checksum") << 29;
    }
    void damagedBytesAreNotAJournal()
    {
        QFETCH(int, offset);
        auto j = JournalFile::begin(m_dir->path(), 1);
        j->append(1, "x");
        QFile f(j->path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray sound = f.readAll();
        QVERIFY(parseJournal(sound));
        QByteArray bytes = sound;
        bytes[offset] = char(bytes[offset] ^ 0x40);
        QVERIFY(!parseJournal(bytes));
        // A changed byte of an entry ends the journal before that entry.
        QByteArray entry = sound;
        entry[entry.size() - 1] = 'y';
        const std::optional<JournalContents> c = parseJournal(entry);
        QVERIFY(c && c->torn && c->entries.empty());
        j->finish();
    }

    // While its writer lives the journal is busy; killed, it is claimed once by one of three
    // recoverers starting together, and the others find nothing.
    void claimedOnceWhenTheWriterDied()
    {
        const QString folder = m_dir->filePath("journal");
        QProcess writer;
        writer.start(workerPath(), {"journal-write", folder});
        QVERIFY(writer.waitForReadyRead(10000));
        {
            PendingJournals busy = PendingJournals::claim(folder, 50);
            QVERIFY(busy.claimed.empty());
            QCOMPARE(busy.busy, 1);
        }
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(journalsIn(folder).size(), 1);

        std::vector<std::unique_ptr<QProcess>> claimers;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(workerPath(), {"journal-claim", folder});
            claimers.push_back(std::move(p));
        }
        int claimed = 0;
        for (auto &p : claimers) {
            QVERIFY(p->waitForReadyRead(20000));
            const QByteArray line = p->readLine().trimmed();
            if (line == "claimed 1 busy 0")
                ++claimed;
            else
                QVERIFY2(line == "claimed 0 busy 1" || line == "claimed 0 busy 0", line.constData());
            // The first to claim holds it while the others look; then it finishes it.
        }
        for (auto &p : claimers) {
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(20000));
        }
        QCOMPARE(claimed, 1);
        QVERIFY(journalsIn(folder).isEmpty());
    }

    // A journal finished by its writer is gone; one abandoned is claimed and carries its entries.
    void finishedGoneAbandonedKept()
    {
        const QString folder = m_dir->filePath("journal");
        auto done = JournalFile::begin(folder, 1);
        done->append(1, "a", true);
        done->finish();
        auto left = JournalFile::begin(folder, 2);
        left->append(5, "b", true);
        left->abandon();
        PendingJournals pending = PendingJournals::claim(folder, 100);
        QCOMPARE(pending.claimed.size(), size_t(1));
        QCOMPARE(pending.claimed.front()->kind(), 2u);
        QCOMPARE(pending.claimed.front()->contents().entries.front().payload, QByteArray("b"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TstOperationJournal)
#include "tst_operation_journal.moc"
