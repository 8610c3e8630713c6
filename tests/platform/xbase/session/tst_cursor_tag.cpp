#include "platform/xbase/session/cursor_tag.h"

#include <QRandomGenerator>
#include <QTest>

#include <set>

using namespace remit;

namespace {

using Reference = std::set<std::pair<QByteArray, qint64>>;

// Short keys over a small alphabet with 0xFF in it: many equal keys, keys that are prefixes of
// others, and keys that end in the highest byte.
// `pad` blanks after each key make long keys, so removed ones soon fill the key buffer.
int pad = 0;

QByteArray randomKey(QRandomGenerator &random)
{
    static const char alphabet[] = {'a', 'b', char(0xFF)};
    QByteArray key(pad, ' ');
    const int size = int(random.bounded(4));
    for (int i = 0; i < size; ++i)
        key.prepend(alphabet[random.bounded(3)]);
    return key;
}

// What a seek must find in the reference: the first entry with a key >= `key` (ascending) or the
// last whose key begins with `key` or lies below it.
std::pair<qint64, bool> expectedSeek(const Reference &ref, const QByteArray &key, bool last)
{
    if (!last) {
        const auto it = ref.lower_bound({key, 0});
        if (it == ref.end())
            return {0, false};
        return {it->second, it->first.startsWith(key)};
    }
    const Reference::value_type *hit = nullptr;
    for (const auto &e : ref) {
        if (e.first.startsWith(key) || e.first < key)
            hit = &e;
    }
    return hit ? std::pair<qint64, bool>{hit->second, hit->first.startsWith(key)} : std::pair<qint64, bool>{0, false};
}

void compareWithReference(const CursorTag &tag, const Reference &ref, QRandomGenerator &random)
{
    QCOMPARE(tag.entryCount(), qint64(ref.size()));
    std::vector<qint64> ascending;
    for (const auto &e : ref)
        ascending.push_back(e.second);
    std::vector<qint64> walked;
    for (OrderPosition p = tag.first(); !p.atEnd(); p = tag.next(p))
        walked.push_back(p.recno);
    QCOMPARE(walked, ascending);
    walked.clear();
    for (OrderPosition p = tag.last(); !p.atEnd(); p = tag.prev(p))
        walked.push_back(p.recno);
    QCOMPARE(walked, std::vector<qint64>(ascending.rbegin(), ascending.rend()));
    QCOMPARE(tag.recnos(false, [](qint64) { return true; }), ascending);
    QCOMPARE(tag.recnos(true, [](qint64) { return true; }), std::vector<qint64>(ascending.rbegin(), ascending.rend()));

    for (int i = 0; i < 20; ++i) {
        const QByteArray key = randomKey(random);
        const bool last = random.bounded(2) == 1;
        bool found = false;
        const OrderPosition p = last ? tag.seekLast(key, &found) : tag.seek(key, &found);
        const auto [recno, hit] = expectedSeek(ref, key, last);
        QCOMPARE(p.recno, recno);
        QCOMPARE(found, hit);
        // Steps from an entry that may not be there land where the reference says.
        const std::pair<QByteArray, qint64> probe{key, qint64(random.bounded(1, 400))};
        const auto after = ref.upper_bound(probe);
        QCOMPARE(tag.next({probe.first, probe.second}).recno, after == ref.end() ? 0 : after->second);
        const auto before = ref.lower_bound(probe);
        QCOMPARE(tag.prev({probe.first, probe.second}).recno, before == ref.begin() ? 0 : std::prev(before)->second);
        QCOMPARE(tag.holds({probe.first, probe.second}), ref.count(probe) > 0);
    }
}

} // namespace

class TestCursorTag : public QObject {
    Q_OBJECT
private slots:
    // Random inserts and removes, a loaded start or an empty one, checked against a std::set. The
    // larger runs pass the points where newer entries and removed ones are merged into the array.
    void followsAReferenceSet_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("operations");
        QTest::addColumn<int>("insertPercent");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("padding");
        QTest::newRow("empty start, few changes") << 0 << 60 << 70 << 1u << 0;
        QTest::newRow("loaded, mixed changes") << 300 << 400 << 50 << 2u << 0;
        QTest::newRow("empty start, past a merge of inserts") << 0 << 3000 << 85 << 3u << 0;
        QTest::newRow("loaded, mostly removals") << 3000 << 3000 << 15 << 4u << 0;
        QTest::newRow("same rows changed over and over") << 50 << 6000 << 50 << 5u << 200;
    }
    void followsAReferenceSet()
    {
        QFETCH(int, loaded);
        QFETCH(int, operations);
        QFETCH(int, insertPercent);
        QFETCH(quint32, seed);
        QFETCH(int, padding);
        pad = padding;
        QRandomGenerator random(seed);
        CursorTag tag(QStringLiteral("t"), nullptr, false);
        Reference ref;
        // Records 1..400 (many keys per record at times: the tag takes any pairs).
        std::vector<CursorTag::Entry> start;
        for (int i = 0; i < loaded; ++i)
            start.emplace_back(randomKey(random), qint64(random.bounded(1, 400)));
        for (const auto &e : start)
            ref.insert(e);
        tag.load(start);
        compareWithReference(tag, ref, random);
        for (int n = 1; n <= operations; ++n) {
            if (int(random.bounded(100)) < insertPercent || ref.empty()) {
                const std::pair<QByteArray, qint64> e{randomKey(random), qint64(random.bounded(1, 400))};
                tag.insert(e.first, e.second);
                ref.insert(e);
            } else {
                // An existing entry mostly, now and then one that is not there.
                auto it = ref.begin();
                std::advance(it, random.bounded(int(ref.size())));
                const std::pair<QByteArray, qint64> e = random.bounded(10) == 0
                    ? std::pair<QByteArray, qint64>{randomKey(random), qint64(random.bounded(1, 400))}
                    : *it;
                tag.remove(e.first, e.second);
                ref.erase(e);
            }
            if (n % std::max(1, operations / 10) == 0 || n == operations)
                compareWithReference(tag, ref, random);
        }
        tag.clear();
        QCOMPARE(tag.entryCount(), 0);
        QVERIFY(tag.first().atEnd() && tag.last().atEnd());
    }

    // A walk that stands on an entry while entries are added and removed around it goes on from
    // where it stood.
    void walkGoesOnAcrossChanges()
    {
        CursorTag tag(QStringLiteral("t"), nullptr, false);
        tag.load({{"b", 2}, {"d", 4}, {"f", 6}});
        OrderPosition p = tag.first();
        QCOMPARE(p.recno, 2);
        tag.insert("c", 3);
        tag.remove("d", 4);
        p = tag.next(p);
        QCOMPARE(p.recno, 3);
        tag.insert("e", 5);
        p = tag.next(p);
        QCOMPARE(p.recno, 5);
        tag.remove("e", 5);
        QCOMPARE(tag.next(p).recno, 6);
        QCOMPARE(tag.prev(p).recno, 3);
    }
};

QTEST_GUILESS_MAIN(TestCursorTag)
#include "tst_cursor_tag.moc"
