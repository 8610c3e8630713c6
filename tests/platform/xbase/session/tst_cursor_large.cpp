// A cursor large enough that its tags are keyed and sorted on several threads and a filter that
// says it may be tests its rows side by side: the results must be those of the one-thread way.

#include "platform/xbase/eval/thread_safe_key.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/xbase_error.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <set>

using namespace remit;

namespace {

constexpr int kRows = 160000;

// Names from a few hundred, so keys repeat, some of them longer than the part a sort holds of a
// key; a number with many equal values; every seventh row deleted.
std::shared_ptr<Cursor> largeCursor()
{
    auto c =
        Cursor::create(QStringLiteral("big"),
                       Schema{Field::character(QStringLiteral("name"), 40), Field::numeric(QStringLiteral("n"), 8)});
    QRandomGenerator random(7);
    for (int i = 1; i <= kRows; ++i) {
        const int k = int(random.bounded(300));
        const QString name =
            k % 3 == 0 ? QStringLiteral("a long common beginning of a name %1").arg(k) : QStringLiteral("n%1").arg(k);
        c->append({Value(name), Value(int(random.bounded(1000)))});
        if (i % 7 == 0)
            c->setDeleted(i, true);
    }
    return c;
}

KeyFunction nameKey()
{
    return [](const Record &r) { return encodeKey(r.at(0)); };
}

std::vector<qint64> walked(const Order &tag)
{
    std::vector<qint64> out;
    for (OrderPosition p = tag.first(); !p.atEnd(); p = tag.next(p))
        out.push_back(p.recno);
    return out;
}

// The order by (key, record), worked out without the cursor's tags.
std::vector<qint64> expectedOrder(const Cursor &c)
{
    std::vector<std::pair<QByteArray, qint64>> keyed;
    for (qint64 r = 1; r <= c.recordCount(); ++r)
        keyed.emplace_back(encodeKey(c.value(r, 0)), r);
    std::sort(keyed.begin(), keyed.end());
    std::vector<qint64> out;
    for (const auto &k : keyed)
        out.push_back(k.second);
    return out;
}

} // namespace

class TestCursorLarge : public QObject {
    Q_OBJECT
private slots:
    void tagsBuiltSideBySideKeepTheOrder()
    {
        auto c = largeCursor();
        const std::vector<qint64> expected = expectedOrder(*c);
        QCOMPARE(walked(*c->addTag(QStringLiteral("plain"), nameKey())), expected);
        QCOMPARE(walked(*c->addTag(QStringLiteral("shared"), ThreadSafeKey{nameKey()})), expected);
        // Packing rebuilds the tags over the rows that are left.
        c->pack();
        QCOMPARE(c->recordCount(), qint64(kRows - kRows / 7));
        QCOMPARE(walked(*c->tag(QStringLiteral("shared"))), expectedOrder(*c));
    }

    void aLargeLoadKeepsOneOfEachEntry()
    {
        // Entries given twice (or more) are kept once, wherever the sort cut its runs.
        QRandomGenerator random(11);
        std::vector<CursorTag::Entry> entries;
        std::set<CursorTag::Entry> reference;
        for (int i = 0; i < kRows; ++i) {
            const int k = int(random.bounded(500));
            CursorTag::Entry e{QByteArray(k % 2 ? 40 : 3, char('a' + k % 7)) + QByteArray::number(k),
                               qint64(random.bounded(1, 40000))};
            entries.push_back(e);
            reference.insert(e);
        }
        CursorTag tag(QStringLiteral("t"), nullptr, false);
        tag.load(entries);
        std::vector<qint64> expected;
        for (const auto &e : reference)
            expected.push_back(e.second);
        QCOMPARE(tag.entryCount(), qint64(reference.size()));
        QCOMPARE(walked(tag), expected);
    }

    void aKeyThatFailsOnSomeThreadLeavesTheTagInForce()
    {
        auto c = largeCursor();
        c->addTag(QStringLiteral("k"), ThreadSafeKey{nameKey()});
        const std::vector<qint64> before = walked(*c->tag(QStringLiteral("k")));
        const KeyFunction failing = ThreadSafeKey{[](const Record &r) {
            if (r.at(1).number() == 999)
                throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("no key"));
            return encodeKey(r.at(1));
        }};
        bool thrown = false;
        try {
            c->addTag(QStringLiteral("k"), failing);
        } catch (const XbaseError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(walked(*c->tag(QStringLiteral("k"))), before);
    }

    void rowsTestedSideBySideAreTheWalksRows_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("deletedHidden");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("record order, filtered") << QString() << true << true;
        QTest::newRow("by name, filtered") << QStringLiteral("name") << true << true;
        QTest::newRow("deleted rows shown, filtered") << QStringLiteral("name") << false << true;
        QTest::newRow("record order, no filter") << QString() << true << false;
        QTest::newRow("by name, no filter") << QStringLiteral("name") << true << false;
    }
    void rowsTestedSideBySideAreTheWalksRows()
    {
        // The rows the view gets in one pass are those a walk from the top meets, one by one.
        QFETCH(QString, order);
        QFETCH(bool, deletedHidden);
        QFETCH(bool, filtered);
        auto c = largeCursor();
        c->addTag(QStringLiteral("name"), nameKey());
        WorkArea a(QStringLiteral("big"), c);
        a.setOrder(order);
        a.setDeletedHidden(deletedHidden);
        const auto even = [](const Value &v) { return int(v.number()) % 2 == 0; };
        if (filtered)
            a.setFilter([even](const WorkArea &w) { return even(w.value(1)); });
        std::vector<qint64> oneByOne;
        for (a.goTop(); !a.eof(); a.skip())
            oneByOne.push_back(a.recno());
        QCOMPARE(a.visibleRecnos(), oneByOne);
        if (filtered) {
            a.setFilter([even](const WorkArea &w) { return even(w.value(1)); },
                        [even, c](qint64 recno) { return even(c->valueRef(recno, 1)); });
            QCOMPARE(a.visibleRecnos(), oneByOne);
        }
        QVERIFY(oneByOne.size() > size_t(kRows / 3));
    }
};

QTEST_GUILESS_MAIN(TestCursorLarge)
#include "tst_cursor_large.moc"
