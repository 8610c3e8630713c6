/*
 * Checks the index file against a plain model: a std::set of key and record pairs, sorted by rules
 * written out here, gives the expected answer for searches, steps and whole walks. Many tests keep
 * two opens of one path, change the file through one and read it through the other, so a stale
 * cache shows up as a difference. Others patch bytes behind the engine's back, run several writing
 * processes or kill a writer, then ask verify() and a new open what they make of the file. Random
 * data comes from fixed seeds, so apart from the process tests a failure repeats.
 */
#include "platform/xbase/index/index_file.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using remit::IndexFile;
using remit::OrderPosition;
using remit::XbaseError;
using Entry = IndexFile::Entry;

namespace {

// Used to take a copy of the header page, to aim a patch at a later page, and as the size expected
// of a file without tags.
constexpr int PageSize = 4096;

// The order the file must keep, written here without the engine's helpers: unsigned bytes, then record.
bool bytesLess(const QByteArray &a, const QByteArray &b)
{
    // Plain char may be signed, and 0xC0 would then sort below 'a'. A key that is the beginning of
    // another sorts before it.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return quint8(x) < quint8(y); });
}
// Equal keys are kept apart by record number, so one key may stand for many records while the same
// pair can be present only once.
struct EntryLess {
    bool operator()(const Entry &a, const Entry &b) const
    {
        if (a.first != b.first)
            return bytesLess(a.first, b.first);
        return a.second < b.second;
    }
};
using Model = std::set<Entry, EntryLess>;

OrderPosition pos(const Entry &e)
{
    return {e.first, e.second};
}
// The default position means the end, which lets results at the end be compared like all others.
OrderPosition endOf(const Model &m, Model::const_iterator it)
{
    return it == m.end() ? OrderPosition{} : pos(*it);
}

// Finds the first entry whose key is not below the one sought. Records start at 1, so the pair
// with record 0 sorts before every real entry of that key: with a/3 and a/7 present, seeking a
// gives a/3.
OrderPosition modelSeek(const Model &m, const QByteArray &key)
{
    return endOf(m, m.lower_bound({key, 0}));
}
// Finds the last entry that begins with the key or, if there is none, the last one below it. Keys
// that extend the one sought sort above it, so comparing alone would miss them: with a/1, ab/2 and
// b/3, seeking a gives ab/2. An empty key matches every entry and so gives the last.
OrderPosition modelSeekLast(const Model &m, const QByteArray &key)
{
    for (auto it = m.rbegin(); it != m.rend(); ++it) {
        if (it->first.startsWith(key) || bytesLess(it->first, key))
            return pos(*it);
    }
    return {};
}
// Strictly after the given pair, which need not be present itself; this is what lets a walk go on
// after its entry was removed.
OrderPosition modelNext(const Model &m, const OrderPosition &at)
{
    return endOf(m, m.upper_bound({at.key, at.recno}));
}
// The lower bound is the first entry not below the position, so the one before it is strictly
// below. At the first entry nothing is left and the answer is the end.
OrderPosition modelPrev(const Model &m, const OrderPosition &at)
{
    auto it = m.lower_bound({at.key, at.recno});
    return it == m.begin() ? OrderPosition{} : pos(*std::prev(it));
}

QByteArray randomKey(QRandomGenerator &rng, int minLength, int maxLength)
{
    // A small alphabet makes shared prefixes and equal keys common; 0xFF and 0x00 test the edges of
    // prefix ends and of unsigned order.
    static const char alphabet[] = {'a', 'b', char(0xC0), char(0xFF), char(0x00)};
    QByteArray key;
    // bounded() leaves its limit out, hence the + 1 that makes maxLength reachable. A minLength of
    // 0 also yields empty keys.
    const int length = minLength + int(rng.bounded(maxLength - minLength + 1));
    for (int i = 0; i < length; ++i)
        key.append(alphabet[rng.bounded(int(sizeof alphabet))]);
    return key;
}

// Goes through the engine's own encoding, so keys compare in the order the index uses and not in
// Unicode order.
QByteArray text(const char *utf8)
{
    return remit::encodeKey(remit::Value(QString::fromUtf8(utf8)));
}

// Walks stop at the first step that does not move on, so a broken walk fails instead of looping.
std::vector<Entry> walkForward(const IndexFile &index, const QString &tag)
{
    std::vector<Entry> out;
    for (OrderPosition at = index.first(tag); !at.atEnd(); at = index.next(tag, at)) {
        out.push_back({at.key, at.recno});
        // Each step has to be strictly greater, so a repeated entry ends the walk too. The
        // offending entry stays in the result and makes the comparison with the model fail.
        if (out.size() > 1 && !EntryLess()(out[out.size() - 2], out.back()))
            break;
    }
    return out;
}

std::vector<Entry> walkBackward(const IndexFile &index, const QString &tag)
{
    std::vector<Entry> out;
    for (OrderPosition at = index.last(tag); !at.atEnd(); at = index.prev(tag, at)) {
        out.push_back({at.key, at.recno});
        if (out.size() > 1 && !EntryLess()(out.back(), out[out.size() - 2]))
            break;
    }
    // Turned round so that both walks can be compared with the same ascending list.
    std::reverse(out.begin(), out.end());
    return out;
}

bool samePosition(const OrderPosition &a, const OrderPosition &b)
{
    return a.key == b.key && a.recno == b.recno;
}

// Hex because keys hold 0x00 and 0xFF bytes that would not print: key ab of record 5 shows as
// 6162/5.
QString show(const OrderPosition &p)
{
    return p.atEnd() ? QStringLiteral("end")
                     : QStringLiteral("%1/%2").arg(QString::fromLatin1(p.key.toHex())).arg(p.recno);
}

// Writes past the engine, so nothing else in the file is brought into line with the new bytes.
// ReadWrite keeps the rest of the file, where WriteOnly would empty it. A failed check here
// returns from this helper only: the test is marked as failed, but its caller runs on.
void patchFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path, qint64 offset, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(size);
}

// The expression is only a label here, since the tests hand in the finished keys themselves. No
// filter, ascending.
IndexFile::TagInfo tag(const QString &name)
{
    return {name, QStringLiteral("UPPER(%1)").arg(name), QString(), false};
}

} // namespace

class TestIndexFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One directory serves the whole run and data rows reuse file names, so the tests count on
    // create() starting over when the file already exists.
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void randomChangesMatchModel_data()
    {
        QTest::addColumn<int>("minLength");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("recnos");
        // Keys of up to 4 bytes from five letters and only 50 records make the same pairs and
        // equal keys come up again and again.
        QTest::newRow("short keys, many equal") << 0 << 4 << 50;
        // 255 bytes is the longest key accepted, and 16 of them already come to 4080 bytes, nearly
        // a page, so the tree gets many pages and levels.
        QTest::newRow("long keys, deep tree") << 120 << 255 << 1000000;
    }
    void randomChangesMatchModel()
    {
        QFETCH(int, minLength);
        QFETCH(int, maxLength);
        QFETCH(int, recnos);
        const QString path = file(QStringLiteral("model_%1.cdx").arg(maxLength));
        std::unique_ptr<IndexFile> writer = IndexFile::create(path);
        writer->buildTag(tag("T"), {});
        // A second open plays another workstation: it must see every change the writer makes.
        std::unique_ptr<IndexFile> reader = IndexFile::open(path);
        QVERIFY(reader);

        // Each row gets its own seed, but the same one on every run.
        QRandomGenerator rng(20240611u + quint32(maxLength));
        Model model;
        for (int op = 0; op < 4000; ++op) {
            const int what = int(rng.bounded(100));
            // Of 100 draws, 60 insert, 30 remove an entry known to be present, and the rest remove
            // a random pair that is mostly absent. An insert may repeat a pair; the set ignores
            // it, and the entry count below requires the same of the index.
            if (what < 60) {
                const Entry e{randomKey(rng, minLength, maxLength), 1 + qint64(rng.bounded(recnos))};
                writer->insert("T", e.first, e.second);
                model.insert(e);
            } else if (what < 90 && !model.empty()) {
                auto it = std::next(model.begin(), qint64(rng.bounded(quint32(model.size()))));
                // The tag was built as T; the lower case checks that tag names ignore case.
                QVERIFY(writer->remove("t", it->first, it->second));
                model.erase(it);
            } else {
                const Entry e{randomKey(rng, minLength, maxLength), 1 + qint64(rng.bounded(recnos))};
                QCOMPARE(writer->remove("T", e.first, e.second), model.erase(e) == 1);
            }

            // Changes go through the writer alone, while every second check reads through the
            // other open, which has to notice them without being told.
            IndexFile &index = op % 2 ? *reader : *writer;
            // At most 6 bytes, so in the row with long keys a probe can only ever be the beginning
            // of a key. Length 0 occurs too.
            const QByteArray probe = randomKey(rng, 0, std::min(maxLength, 6));
            bool found = false;
            const OrderPosition s = index.seek("T", probe, &found);
            const OrderPosition expected = modelSeek(model, probe);
            QVERIFY2(samePosition(s, expected), qPrintable(show(s) + " != " + show(expected)));
            // Found means that the entry begins with the probe, not that the keys are equal.
            QCOMPARE(found, !expected.atEnd() && expected.key.startsWith(probe));
            const OrderPosition l = index.seekLast("T", probe, &found);
            const OrderPosition expectedLast = modelSeekLast(model, probe);
            QVERIFY2(samePosition(l, expectedLast), qPrintable(show(l) + " != " + show(expectedLast)));
            QCOMPARE(found, !expectedLast.atEnd() && expectedLast.key.startsWith(probe));
            // Walk steps from a position that need not be an entry.
            const OrderPosition from{randomKey(rng, minLength, maxLength), 1 + qint64(rng.bounded(recnos))};
            QVERIFY(samePosition(index.next("T", from), modelNext(model, from)));
            QVERIFY(samePosition(index.prev("T", from), modelPrev(model, from)));
            QCOMPARE(index.entryCount("T"), qint64(model.size()));
            // Runs after operations 999, 1999, 2999 and 3999, to catch damage near the change that
            // caused it.
            if (op % 1000 == 999)
                QCOMPARE(reader->verify(), QString());
        }
        const std::vector<Entry> all(model.begin(), model.end());
        QVERIFY(walkForward(*reader, "T") == all);
        QVERIFY(walkBackward(*reader, "T") == all);
        QCOMPARE(writer->verify(), QString());
    }

    void prefixSeek_data()
    {
        QTest::addColumn<QByteArray>("key");
        // A record of 0 stands for the end: no entry at or above the key.
        QTest::addColumn<qint64>("seekRecno");
        QTest::addColumn<bool>("seekFound");
        QTest::addColumn<qint64>("lastRecno");
        QTest::addColumn<bool>("lastFound");
        // Entries in 1251 byte order: null(9) Abc(6) Ёлкин(8) Иваненко(2) Иванов(1) Иванов(4) Ивашов(3)
        // Петров(5) Яковлев(7).
        QTest::newRow("whole key, two records") << text("Иванов") << 1ll << true << 4ll << true;
        // Иваненко is the first name with this beginning and Ивашов the last, hence 2 and 3.
        QTest::newRow("prefix of three") << text("Ива") << 2ll << true << 3ll << true;
        QTest::newRow("prefix of two") << text("Иван") << 2ll << true << 4ll << true;
        // Nothing begins with it. The next entry above is Петров, 5, and the nearest below is
        // Ивашов, 3.
        QTest::newRow("between keys") << text("Ивб") << 5ll << false << 3ll << false;
        // The letter я is 0xFF in 1251, so the end of this prefix cannot be had by adding one to
        // its last byte. Иванов lies just below and Ивашов just above, hence 4 and 3.
        QTest::newRow("prefix ending in 0xFF") << text("Иваня") << 3ll << false << 4ll << false;
        QTest::newRow("Yo sorts above Latin") << text("Ё") << 8ll << true << 8ll << true;
        QTest::newRow("last key") << text("Я") << 7ll << true << 7ll << true;
        QTest::newRow("above every key") << text("Яя") << 0ll << false << 7ll << false;
        QTest::newRow("Latin") << text("A") << 6ll << true << 6ll << true;
        QTest::newRow("below every text") << text("0") << 6ll << false << 9ll << false;
        // An empty text matches every text but not the null, whereas a key without bytes, in the
        // next row, matches the null as well: seeking gives 6 here and 9 there.
        QTest::newRow("empty text") << text("") << 6ll << true << 7ll << true;
        QTest::newRow("no bytes at all") << QByteArray() << 9ll << true << 7ll << true;
        QTest::newRow("null") << remit::encodeKey(remit::Value()) << 9ll << true << 9ll << true;
    }
    void prefixSeek()
    {
        QFETCH(QByteArray, key);
        QFETCH(qint64, seekRecno);
        QFETCH(bool, seekFound);
        QFETCH(qint64, lastRecno);
        QFETCH(bool, lastFound);
        std::unique_ptr<IndexFile> index = names();
        // Set to the opposite of what is expected, so a search that leaves the flag untouched
        // fails.
        bool found = !seekFound;
        QCOMPARE(index->seek("NAME", key, &found).recno, seekRecno);
        QCOMPARE(found, seekFound);
        found = !lastFound;
        QCOMPARE(index->seekLast("NAME", key, &found).recno, lastRecno);
        QCOMPARE(found, lastFound);
    }

    void descendingWalk()
    {
        // A descending order starts at the last entry of a prefix and walks back.
        std::unique_ptr<IndexFile> index = names();
        // The flag is only information for the caller. Entries are stored ascending all the same,
        // and a descending walk is made with seekLast and prev.
        QVERIFY(index->tagInfo("name").descending);
        QList<qint64> seen;
        bool found = false;
        for (OrderPosition at = index->seekLast("NAME", text("Иван"), &found); !at.atEnd() && seen.size() < 10;
             at = index->prev("NAME", at))
            seen << at.recno;
        QVERIFY(found);
        // Both records of Иванов come first, the higher one leading, then Иваненко, Ёлкин, Abc and
        // the null. The limit of 10 in the loop stops a walk that goes round in circles.
        QCOMPARE(seen, (QList<qint64>{4, 1, 2, 8, 6, 9}));
        QCOMPARE(index->next("NAME", index->last("NAME")).recno, 0);
        QCOMPARE(index->prev("NAME", index->first("NAME")).recno, 0);
    }

    void walkSurvivesChanges()
    {
        // One workstation walks while another inserts and removes around it: every step lands on the
        // entry that follows in the file as it is now.
        const QString path = file("walk.cdx");
        std::unique_ptr<IndexFile> a = IndexFile::create(path);
        std::vector<Entry> start;
        for (int i = 0; i < 3000; ++i)
            start.push_back({QByteArray::number(i * 10).rightJustified(6, '0'), i + 1});
        a->buildTag(tag("T"), start);
        std::unique_ptr<IndexFile> b = IndexFile::open(path);
        QVERIFY(b);

        // Follows every change made through a, so it always tells what b has to find.
        Model model(start.begin(), start.end());
        QRandomGenerator rng(7);
        int steps = 0;
        for (OrderPosition at = b->first("T"); !at.atEnd(); ++steps) {
            for (int k = 0; k < 3; ++k) {
                // Keys run from 000000 to 029999 while the starting ones are multiples of ten, so
                // most inserts fall between existing entries.
                const Entry e{QByteArray::number(rng.bounded(30000)).rightJustified(6, '0'), 1 + rng.bounded(5000)};
                if (rng.bounded(2)) {
                    a->insert("T", e.first, e.second);
                    model.insert(e);
                } else if (!model.empty()) {
                    auto it = model.lower_bound(e);
                    // A draw above the last entry wraps round to the first, so whenever a removal
                    // is drawn there is something to remove.
                    if (it == model.end())
                        it = model.begin();
                    QVERIFY(a->remove("T", it->first, it->second));
                    model.erase(it);
                }
            }
            if (steps % 7 == 0 && model.count({at.key, at.recno})) { // the entry under the walk goes away
                QVERIFY(a->remove("T", at.key, at.recno));
                model.erase({at.key, at.recno});
            }
            // The step starts from the key and record held in at, not from a place in a page, so
            // it works although that entry may be gone or its page rearranged.
            const OrderPosition next = b->next("T", at);
            QVERIFY2(samePosition(next, modelNext(model, at)), qPrintable(show(at)));
            at = next;
        }
        // Guards against a walk that ends early and would pass after checking almost nothing.
        QVERIFY(steps > 1000);
        QCOMPARE(b->verify(), QString());
    }

    void bulkBuildThenChanges()
    {
        const QString path = file("bulk.cdx");
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        QRandomGenerator rng(99);
        std::vector<Entry> entries;
        for (int i = 0; i < 30000; ++i)
            entries.push_back({randomKey(rng, 8, 30), 1 + i});
        entries.push_back(entries[17]); // handed in twice, kept once
        // The entries arrive unsorted, and with the repeated one there are 30001 of them; the
        // index has to put them in order and count 30000.
        index->buildTag(tag("BIG"), entries);
        Model model(entries.begin(), entries.end());
        QCOMPARE(index->entryCount("BIG"), qint64(model.size()));
        QCOMPARE(index->verify(), QString());
        QVERIFY(walkForward(*index, "BIG") == std::vector<Entry>(model.begin(), model.end()));

        for (int i = 0; i < 3000; ++i) {
            if (rng.bounded(2)) {
                // Records up to 40000 go beyond the 30000 of the build, so both known and new
                // record numbers are inserted.
                const Entry e{randomKey(rng, 8, 30), 1 + rng.bounded(40000)};
                index->insert("BIG", e.first, e.second);
                model.insert(e);
            } else {
                auto it = model.lower_bound({randomKey(rng, 8, 30), 0});
                if (it == model.end())
                    it = model.begin();
                QVERIFY(index->remove("BIG", it->first, it->second));
                model.erase(it);
            }
        }
        QCOMPARE(index->verify(), QString());
        QVERIFY(walkBackward(*index, "BIG") == std::vector<Entry>(model.begin(), model.end()));

        // A rebuild reuses the tag's pages instead of growing the file.
        const qint64 size = QFileInfo(path).size();
        index->buildTag(tag("BIG"), std::vector<Entry>(model.begin(), model.end()));
        // Without reuse, the new pages would be added behind the old ones and the file would grow.
        QVERIFY(QFileInfo(path).size() <= size);
        QCOMPARE(index->verify(), QString());
        QCOMPARE(index->entryCount("BIG"), qint64(model.size()));
    }

    void emptiedTreeGivesPagesBack()
    {
        const QString path = file("empty.cdx");
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        index->buildTag(tag("T"), {});
        QRandomGenerator rng(5);
        std::vector<Entry> entries;
        for (int i = 0; i < 3000; ++i)
            entries.push_back({randomKey(rng, 40, 80), i + 1});
        for (const Entry &e : entries)
            index->insert("T", e.first, e.second);
        const qint64 full = QFileInfo(path).size();
        // Removing in another order than inserting empties pages all over the tree, not from one
        // end. The fixed seed keeps that order the same on each run.
        std::shuffle(entries.begin(), entries.end(), std::mt19937(3));
        for (const Entry &e : entries)
            QVERIFY(index->remove("T", e.first, e.second));
        // An emptied tag still exists and answers: no entries, and both ends are the end position.
        QCOMPARE(index->entryCount("T"), 0);
        QVERIFY(index->first("T").atEnd());
        QVERIFY(index->last("T").atEnd());
        QCOMPARE(index->verify(), QString());
        for (const Entry &e : entries)
            index->insert("T", e.first, e.second);
        // The second fill has to take the pages the removals gave back; otherwise the file would
        // end up larger than after the first.
        QCOMPARE(QFileInfo(path).size(), full);
        QCOMPARE(index->verify(), QString());
    }

    void tagDirectory()
    {
        const QString path = file("tags.cdx");
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        const IndexFile::TagInfo info{"Fio", QString::fromUtf8("UPPER(фамилия)+имя"), "!DELETED()", true};
        // Handed in with the higher key first. Record 2 is expected from first() below, since А
        // sorts before Б and the descending flag does not turn the stored order.
        index->buildTag(info, {{text("Б"), 1}, {text("А"), 2}});
        index->buildTag(tag("SECOND"), {{"x", 1}});
        index->insert("second", "y", 2);

        std::unique_ptr<IndexFile> again = IndexFile::open(path);
        QVERIFY(again);
        // Names come back in the case and order they were given, although lookups ignore case.
        QCOMPARE(again->tagNames(), (QStringList{"Fio", "SECOND"}));
        QVERIFY(again->hasTag("FIO"));
        const IndexFile::TagInfo read = again->tagInfo("fio");
        QCOMPARE(read.name, info.name);
        QCOMPARE(read.expression, info.expression);
        QCOMPARE(read.filter, info.filter);
        QCOMPARE(read.descending, true);
        QCOMPARE(again->first("FIO").recno, 2);
        QCOMPARE(again->entryCount("SECOND"), 2);

        index->removeTag("fio");
        // This open dates from before the removal, so it must notice that the directory has
        // changed.
        QVERIFY(!again->hasTag("Fio"));
        QCOMPARE(again->entryCount("second"), 2);
        QCOMPARE(again->verify(), QString());
        index->removeAllTags();
        QVERIFY(again->tagNames().isEmpty());
        // With the last tag gone the file shrinks to its header page.
        QCOMPARE(QFileInfo(path).size(), PageSize);
        QCOMPARE(again->verify(), QString());
    }

    void refusals_data()
    {
        // Picks the case in the switch of refusals(); number is the error expected from it.
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("number");
        QTest::newRow("unknown tag") << 0 << int(XbaseError::TagNotFound);
        QTest::newRow("key too long") << 1 << int(XbaseError::InvalidArgument);
        QTest::newRow("key too long in a build") << 2 << int(XbaseError::InvalidArgument);
        QTest::newRow("record 0") << 3 << int(XbaseError::RecordOutOfRange);
        QTest::newRow("tag name too long") << 4 << int(XbaseError::InvalidArgument);
        QTest::newRow("directory full") << 5 << int(XbaseError::InvalidArgument);
    }
    void refusals()
    {
        QFETCH(int, what);
        QFETCH(int, number);
        const QString path = file("refuse.cdx");
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        index->buildTag(tag("T"), {{"a", 1}});
        try {
            switch (what) {
            case 0: index->seek("NOPE", "a", nullptr); break;
            case 1: index->insert("T", QByteArray(256, 'k'), 2); break;
            // The first entry is good and only the second is too long, so a build that wrote as it
            // went would leave half a tag behind.
            case 2: index->buildTag(tag("U"), {{"a", 1}, {QByteArray(300, 'k'), 2}}); break;
            case 3: index->insert("T", "b", 0); break;
            // Eleven characters, one of the lengths refused for a tag name.
            case 4: index->buildTag(tag("ELEVENCHARS"), {}); break;
            case 5:
                // Each expression takes 200 characters, so the directory runs out of room before
                // the hundredth tag. The tags built until then remain.
                for (int i = 0; i < 100; ++i)
                    index->buildTag({QStringLiteral("T%1").arg(i), QString(200, 'e'), QString(), false}, {});
                break;
            }
            QFAIL("no error");
        } catch (const XbaseError &e) {
            QCOMPARE(e.number(), number);
        }
        // A refused change leaves the file as it was and usable.
        QCOMPARE(index->verify(), QString());
        // 255 bytes is accepted where 256 was refused. The count of 2 is this entry and the first
        // one, so nothing of the refused changes got in.
        index->insert("T", QByteArray(255, 'k'), 2);
        QCOMPARE(index->entryCount("T"), 2);
        QVERIFY(IndexFile::open(path));
    }

    void foreignFileOpensAsMissing_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        // The head is written first and the file is then stretched to size, so everything after
        // the head is filler.
        QTest::newRow("empty file") << QByteArray() << 0ll;
        QTest::newRow("another program's index")
            << QByteArray::fromHex("000400000000000000000000000000000000e001") << 8192ll;
        // Differs from the right magic in its eighth letter only, so comparing fewer bytes would
        // let it pass.
        QTest::newRow("text") << QByteArray("RemitIdy not ours") << 4096ll;
        QTest::newRow("our magic, nothing else") << QByteArray("RemitIdx") << 4096ll;
    }
    void foreignFileOpensAsMissing()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        const QString path = file("foreign.cdx");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head);
        QVERIFY(f.resize(size));
        f.close();
        // The answer is a null pointer and not an exception, the same as for a path that does not
        // exist, so a caller can treat both alike and build the index again.
        QVERIFY(!IndexFile::open(path));
        QVERIFY(!IndexFile::open(file("no such file.cdx")));
        // The caller rebuilds over it.
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        index->buildTag(tag("T"), {{"a", 1}});
        QVERIFY(IndexFile::open(path));
        QCOMPARE(IndexFile::open(path)->entryCount("T"), 1);
    }

    void damageIsDetected_data()
    {
        QTest::addColumn<QString>("damage");
        // Whether a new open still accepts the file. Damage in the header or the size is noticed
        // at once; damage in a page shows only when pages are read or verified.
        QTest::addColumn<bool>("opens");
        QTest::newRow("truncated") << "truncate" << false;
        QTest::newRow("header byte changed") << "header" << false;
        QTest::newRow("update interrupted") << "updating" << false;
        QTest::newRow("leaf byte changed") << "leaf" << true;
        QTest::newRow("pages written, header not") << "stale" << true;
        QTest::newRow("split written, header not") << "stale split" << true;
    }
    void damageIsDetected()
    {
        QFETCH(QString, damage);
        QFETCH(bool, opens);
        const QString path = file("damage.cdx");
        // Stays open throughout, so it also shows whether an object that has already read the file
        // notices the damage.
        std::unique_ptr<IndexFile> before = IndexFile::create(path);
        std::vector<Entry> entries;
        for (int i = 0; i < 5000; ++i)
            entries.push_back({QByteArray::number(i).rightJustified(8, '0'), i + 1});
        before->buildTag(tag("A"), entries);
        before->buildTag(tag("B"), entries);
        QCOMPARE(before->verify(), QString());

        if (damage == "truncate") {
            // Takes off less than one page, so the last page is left incomplete.
            QVERIFY(QFile::resize(path, QFileInfo(path).size() - 100));
        } else if (damage == "header") {
            patchFile(path, 70, "X");
        } else if (damage == "updating") {
            // Byte 24 belongs to the mark that says an update is under way; setting it looks like
            // a writer that stopped halfway.
            patchFile(path, 24, QByteArray("\1", 1));
        } else if (damage == "leaf") {
            // Flipping one bit of the byte read from the same place makes sure the new value
            // differs, whatever was there.
            patchFile(path, PageSize * 3 + 2000, QByteArray(1, char(readFile(path, PageSize * 3 + 2000, 1)[0] ^ 0x20)));
        } else {
            // What a crash between the page writes and the header write leaves when the header has
            // no mark: new pages under the old header.
            const bool split = damage == "stale split";
            std::unique_ptr<IndexFile> writer = IndexFile::open(path);
            for (int i = 0;; ++i) {
                // The header is copied before each insert and put back after it, which leaves the
                // new pages under the old header. For "stale" the first insert is enough; for
                // "stale split" inserts go on until one makes the file grow, since only then has a
                // page been added.
                const QByteArray header = readFile(path, 0, PageSize);
                const qint64 size = QFileInfo(path).size();
                writer->insert("A", QByteArray::number(i).rightJustified(8, '0') + "x", 1);
                if (!split || QFileInfo(path).size() > size) {
                    patchFile(path, 0, header);
                    break;
                }
            }
        }

        // The object opened before the damage finds it too, and reports it as an error.
        const QString found = before->verify();
        QVERIFY2(!found.isEmpty(), qPrintable(damage));
        std::unique_ptr<IndexFile> after = IndexFile::open(path);
        QCOMPARE(bool(after), opens);
        if (after) {
            QVERIFY(!after->verify().isEmpty());
        }
        if (damage == "leaf") {
            // Reading has to stop with an error at the damaged page and not hand out wrong
            // entries.
            QVERIFY_THROWS_EXCEPTION(XbaseError, walkForward(*after, "A"));
        }
        if (damage == "updating") {
            // With the mark set, the object that was already open refuses to read as well as to
            // write.
            QVERIFY_THROWS_EXCEPTION(XbaseError, before->first("A"));
            QVERIFY_THROWS_EXCEPTION(XbaseError, before->insert("A", "z", 1));
        }
    }

    void processesInsertTogether()
    {
        const QString path = file("shared.cdx");
        // The object lives only until the end of this statement, so no open index is carried into
        // the children by fork().
        IndexFile::create(path)->buildTag(tag("T"), {});
        constexpr int Workers = 4;
        constexpr int PerWorker = 1500;
        std::vector<pid_t> children;
        for (int w = 0; w < Workers; ++w) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // The exit code is the child's only report: 2 for a removal that found nothing, 3
                // for a key not found after its insert, 4 for a file that did not open, 5 for an
                // exception.
                int code = 0;
                try {
                    // Its own open: a descriptor shared with the parent would share its locks too.
                    std::unique_ptr<IndexFile> index = IndexFile::open(path);
                    for (int i = 0; index && i < PerWorker; ++i) {
                        // 7919 and 1500 share no factor, so i runs through all 1500 keys once, in
                        // scattered order: 00000, 00419, 00838 and so on. All workers use the same
                        // keys and so meet in the same pages.
                        const QByteArray key = QByteArray::number((i * 7919) % PerWorker).rightJustified(5, '0');
                        // Each worker has its own range of records, 1 to 1500 for the first and
                        // 4501 to 6000 for the last, so no two of them touch the same entry.
                        index->insert("T", key, w * PerWorker + i + 1);
                        // Every third entry is taken out and put back, which mixes removals in
                        // without changing the final count.
                        if (i % 3 == 0 && !index->remove("T", key, w * PerWorker + i + 1))
                            code = 2;
                        if (i % 3 == 0)
                            index->insert("T", key, w * PerWorker + i + 1);
                        bool found = false;
                        index->seek("T", key, &found);
                        if (!found)
                            code = 3;
                    }
                    if (!index)
                        code = 4;
                } catch (...) {
                    code = 5;
                }
                // Leaves at once, without running the rest of the test or flushing output buffers
                // copied from the parent. A return would let the child go on as a second test run.
                _exit(code);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            // False when a signal ended the child; the exit code means something only after a
            // normal exit.
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        std::unique_ptr<IndexFile> index = IndexFile::open(path);
        QVERIFY(index);
        QCOMPARE(index->verify(), QString());
        QCOMPARE(index->entryCount("T"), Workers * PerWorker);
        const std::vector<Entry> all = walkForward(*index, "T");
        QCOMPARE(int(all.size()), Workers * PerWorker);
        std::set<qint64> recnos;
        for (const Entry &e : all)
            recnos.insert(e.second);
        // 6000 different records among 6000 entries: none was lost and none stored under two keys.
        QCOMPARE(int(recnos.size()), Workers * PerWorker);
    }

    void killedWriterNeverLeavesSilentDamage()
    {
        // Whenever a writer dies, the file either opens sound or does not open at all.
        const QString path = file("killed.cdx");
        constexpr int Rounds = 24;
        int refused = 0;
        for (int round = 0; round < Rounds; ++round) {
            // Every round starts from an empty tag, so whatever an earlier kill left behind has no
            // influence.
            IndexFile::create(path)->buildTag(tag("T"), {});
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                try {
                    std::unique_ptr<IndexFile> index = IndexFile::open(path);
                    std::vector<Entry> bulk;
                    for (int i = 0; i < 20000; ++i)
                        bulk.push_back({QByteArray::number(i * 31 % 20000).rightJustified(40, '0'), i + 1});
                    for (int i = 0;; ++i) {
                        // Rebuilding a tag of 20000 entries at the start and after every 500
                        // inserts gives the kill a chance to hit large writes as well as small
                        // ones.
                        if (i % 500 == 0)
                            index->buildTag(tag("BULK"), bulk);
                        index->insert("T", QByteArray::number(i % 977).rightJustified(30, '0'), i + 1);
                    }
                } catch (...) {}
                _exit(1);
            }
            // Waits from 10 ms to 73 ms in steps of 9 ms, each of the eight delays three times, so
            // the kills strike at different stages of the work.
            usleep(useconds_t(10000 + (round % 8) * 9000));
            // SIGKILL cannot be caught, so the writer gets no chance to finish or tidy up.
            kill(pid, SIGKILL);
            int status = 0;
            // Waiting for the child makes sure it is gone, along with its descriptors and locks,
            // before the file is opened.
            QCOMPARE(waitpid(pid, &status, 0), pid);
            std::unique_ptr<IndexFile> index = IndexFile::open(path);
            if (!index) {
                // Not opening is an allowed outcome. How often it happens depends on timing, so
                // the number is reported at the end and not checked.
                ++refused;
                continue;
            }
            QCOMPARE(index->verify(), QString());
            QCOMPARE(qint64(walkForward(*index, "T").size()), index->entryCount("T"));
        }
        qInfo("%d of %d killed writers left a file that opens as missing", refused, Rounds);
    }

private:
    // Surnames as a table would index them, plus a null; the tag is marked descending.
    std::unique_ptr<IndexFile> names()
    {
        const QString path = file("names.cdx");
        std::unique_ptr<IndexFile> index = IndexFile::create(path);
        index->buildTag({"NAME", "fio", QString(), true},
                        {{text("Иванов"), 4},
                         {text("Иваненко"), 2},
                         {text("Ивашов"), 3},
                         {text("Петров"), 5},
                         {text("Abc"), 6},
                         {text("Яковлев"), 7},
                         {text("Ёлкин"), 8},
                         {remit::encodeKey(remit::Value()), 9}});
        // It has the same key as record 4 but a lower number, so it must land before that entry
        // although it came later.
        index->insert("NAME", text("Иванов"), 1); // inserted after the build, as a new row would be
        return index;
    }
};

// The process tests fork from this main(), which starts a core application without any GUI.
QTEST_GUILESS_MAIN(TestIndexFile)
#include "tst_index_file.moc"
