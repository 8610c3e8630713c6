// Several index changes applied as one change of the file: the same entries as one change at a
// time, seen by other opens, and nothing written at all when one of the changes is refused.

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using remit::IndexFile;
using remit::OrderPosition;
using remit::XbaseError;
using Entry = IndexFile::Entry;
using Change = IndexFile::Change;

namespace {

IndexFile::TagInfo tag(const QString &name)
{
    IndexFile::TagInfo info;
    info.name = name;
    return info;
}

std::vector<Entry> walk(const IndexFile &index, const QString &tag)
{
    std::vector<Entry> out;
    for (OrderPosition at = index.first(tag); !at.atEnd() && out.size() < 200000; at = index.next(tag, at))
        out.push_back({at.key, at.recno});
    return out;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstIndexBatch : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void batchesMatchSingleChanges();
    void refusedChangeWritesNothing_data();
    void refusedChangeWritesNothing();
    void heldUpdatesWriteOnceAtTheEnd();

private:
    QString file(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

void TstIndexBatch::batchesMatchSingleChanges()
{
    // Batches of inserts and removals over two tags, with entries inserted twice and removals of
    // entries that are not there, enough of them to split and empty leaves and grow the tree.
    std::unique_ptr<IndexFile> batched = IndexFile::create(file("batched.cdx"));
    std::unique_ptr<IndexFile> single = IndexFile::create(file("single.cdx"));
    for (IndexFile *index : {batched.get(), single.get()}) {
        index->buildTag(tag("A"), {});
        index->buildTag(tag("B"), {{"m", 1}});
    }
    std::unique_ptr<IndexFile> reader = IndexFile::open(file("batched.cdx"));
    QVERIFY(reader);
    reader->entryCount("A"); // its pages and counter are cached from here on

    QRandomGenerator rng(11);
    for (int round = 0; round < 60; ++round) {
        std::vector<Change> changes;
        const int size = 1 + int(rng.bounded(round % 3 == 0 ? 400 : 6));
        for (int i = 0; i < size; ++i) {
            Change c;
            c.tag = rng.bounded(2) ? QStringLiteral("A") : QStringLiteral("b");
            c.key =
                QByteArray::number(rng.bounded(3000)).rightJustified(6, '0') + QByteArray(int(rng.bounded(30)), 'k');
            c.recno = 1 + rng.bounded(4);
            c.insert = rng.bounded(round < 30 ? 4 : 2) != 0;
            changes.push_back(c);
        }
        batched->apply(changes);
        for (const Change &c : changes) {
            if (c.insert)
                single->insert(c.tag, c.key, c.recno);
            else
                single->remove(c.tag, c.key, c.recno);
        }
    }
    // A batch of removals alone changes the file too.
    std::vector<Change> removals;
    const std::vector<Entry> present = walk(*single, "A");
    for (size_t i = 0; i < present.size(); i += 3)
        removals.push_back({QStringLiteral("A"), present[i].first, present[i].second, false});
    batched->apply(removals);
    for (const Change &c : removals)
        single->remove(c.tag, c.key, c.recno);
    for (const char *t : {"A", "B"}) {
        const std::vector<Entry> expected = walk(*single, QLatin1String(t));
        QVERIFY(expected.size() > 100);
        QCOMPARE(walk(*batched, QLatin1String(t)), expected);
        QCOMPARE(walk(*reader, QLatin1String(t)), expected);
        QCOMPARE(reader->entryCount(QLatin1String(t)), qint64(expected.size()));
    }
    QCOMPARE(batched->verify(), QString());
    QCOMPARE(IndexFile::open(file("batched.cdx"))->verify(), QString());
}

void TstIndexBatch::refusedChangeWritesNothing_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<qint64>("recno");
    QTest::addColumn<QString>("tagName");
    QTest::newRow("key too long") << QByteArray(256, 'x') << qint64(5) << QStringLiteral("T");
    QTest::newRow("record 0") << QByteArray("ok") << qint64(0) << QStringLiteral("T");
    QTest::newRow("unknown tag") << QByteArray("ok") << qint64(5) << QStringLiteral("nosuch");
}

void TstIndexBatch::refusedChangeWritesNothing()
{
    QFETCH(QByteArray, key);
    QFETCH(qint64, recno);
    QFETCH(QString, tagName);
    const QString path = file("refused.cdx");
    std::unique_ptr<IndexFile> index = IndexFile::create(path);
    std::vector<Entry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back({QByteArray::number(i * 2).rightJustified(5, '0'), i + 1});
    index->buildTag(tag("T"), entries);
    const QByteArray before = contents(path);

    // The good changes come first; the refused one stops the batch before any of them is made.
    std::vector<Change> changes;
    for (int i = 0; i < 300; ++i)
        changes.push_back({QStringLiteral("T"), QByteArray::number(i * 2 + 1).rightJustified(5, '0'), i + 1, true});
    changes.push_back({QStringLiteral("T"), entries[7].first, entries[7].second, false});
    changes.push_back({tagName, key, recno, true});
    QVERIFY_THROWS_EXCEPTION(XbaseError, index->apply(changes));
    QCOMPARE(contents(path), before);
    QCOMPARE(walk(*index, "T"), entries);
    QCOMPARE(index->verify(), QString());
}

// Held updates: the file is marked from the start and keeps its pages until the release, which
// writes what the same changes one by one would have written.
void TstIndexBatch::heldUpdatesWriteOnceAtTheEnd()
{
    std::unique_ptr<IndexFile> held = IndexFile::create(file("held.cdx"));
    std::unique_ptr<IndexFile> single = IndexFile::create(file("single.cdx"));
    std::vector<Entry> entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back({QByteArray::number(i * 2).rightJustified(6, '0'), i + 1});
    for (IndexFile *index : {held.get(), single.get()})
        index->buildTag(tag("T"), entries);
    const QByteArray before = contents(file("held.cdx"));
    const auto updatingFlag = [](const QByteArray &bytes) { return bytes.mid(24, 4); };
    QCOMPARE(updatingFlag(before), QByteArray(4, '\0'));

    held->holdUpdates();
    QCOMPARE(updatingFlag(contents(file("held.cdx"))), QByteArray("\x01\0\0\0", 4));
    for (int i = 0; i < 2000; ++i) {
        const Change c{QStringLiteral("T"), QByteArray::number(i * 3 + 1).rightJustified(6, '0'), 7000 + i, true};
        held->apply({c});
        single->apply({c});
        held->remove(QStringLiteral("T"), entries[size_t(i)].first, entries[size_t(i)].second);
        single->remove(QStringLiteral("T"), entries[size_t(i)].first, entries[size_t(i)].second);
    }
    QCOMPARE(walk(*held, "T"), walk(*single, "T"));
    // Nothing but the mark has reached the file.
    QByteArray now = contents(file("held.cdx"));
    now[24] = 0;
    QCOMPARE(now, before);
    QVERIFY_THROWS_EXCEPTION(XbaseError, held->buildTag(tag("U"), {}));

    held->releaseUpdates();
    QCOMPARE(updatingFlag(contents(file("held.cdx"))), QByteArray(4, '\0'));
    std::unique_ptr<IndexFile> reopened = IndexFile::open(file("held.cdx"));
    QVERIFY(reopened);
    QCOMPARE(walk(*reopened, "T"), walk(*single, "T"));
    QCOMPARE(reopened->verify(), QString());
}

QTEST_GUILESS_MAIN(TstIndexBatch)
#include "tst_index_batch.moc"
