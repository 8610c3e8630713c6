/*
 * Checks a table cursor and its index tags against small in-memory data whose results can be
 * worked out by hand. Rows go in through the cursor, which fits them to a four-field layout and
 * updates its tags, and the tests then read back the stored values or walk a tag from its first
 * entry to compare record numbers. Seeks and walks are also tried on a bare tag filled by hand.
 * Refused changes are checked for the error code and for leaving rows, tags and the automatic
 * number as they were.
 */
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

#include "platform/xbase/table_test_support.h"

using namespace remit;

namespace {

Schema layout()
{
    // Automatic numbers start at 5 and go up by 2. Only the date accepts null, which the null
    // cases below rely on.
    return Schema{Field::autoincInteger(QStringLiteral("id"), 5, 2), Field::character(QStringLiteral("name"), 6),
                  Field::numeric(QStringLiteral("sum"), 8, 2), Field::date(QStringLiteral("day"), true)};
}

KeyFunction fieldKey(int field)
{
    // The index is captured by value, so the returned function stays valid after this call ends.
    return [field](const Record &r) { return encodeKey(r.at(field)); };
}

// The record numbers of a tag in ascending order.
QList<qint64> entries(const Order &tag)
{
    // Goes by the tag's own key order and takes no account of its descending flag or of deletion
    // marks.
    QList<qint64> out;
    for (OrderPosition p = tag.first(); !p.atEnd(); p = tag.next(p))
        out.append(p.recno);
    return out;
}

using test::errorOf;

} // namespace

// Each test builds its own cursor or tag, so the slots share no state and may run in any order. Qt
// Test runs a slot ending in _data first and repeats the test of the same name for each row it
// adds.
class TestCursor : public QObject {
    Q_OBJECT
private slots:
    void appendFitsValuesAndNumbersRows()
    {
        Cursor c(QStringLiteral("c"), layout());
        QCOMPARE(c.append({Value(99), Value("ab"), Value(2.675)}), 1);
        QCOMPARE(c.append({}), 2);
        // The automatic number ignores what was given and goes on by its step.
        QCOMPARE(c.value(1, 0), Value(5));
        QCOMPARE(c.value(2, 0), Value(7));
        // The schema holds the number the next row will get, not the last one given: 5 and 7 are
        // used, so 9.
        QCOMPARE(c.schema().at(0).autoincNext, 9);
        QCOMPARE(c.value(1, 1).text(), QStringLiteral("ab    "));
        // As a double, 2.675 lies slightly below the decimal value, so plain binary rounding to
        // two places would give 2.67.
        QCOMPARE(c.value(1, 2).number(), 2.68);
        QCOMPARE(c.value(2, 1).text(), QStringLiteral("      "));
        // A field left out of an append becomes blank, not null, even where null is allowed. A
        // blank date is a non-null value holding an invalid date.
        QVERIFY(!c.value(2, 3).isNull());
        QVERIFY(!c.value(2, 3).date().isValid());
        c.setValue(2, 3, Value::null(Value::Type::Date));
        QVERIFY(c.value(2, 3).isNull());
        QCOMPARE(c.recordCount(), 2);
    }

    void badValuesAreRefusedWithoutChange_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("error");
        QTest::newRow("null into non-null") << 1 << Value() << int(XbaseError::NullNotAllowed);
        QTest::newRow("number into text") << 1 << Value(3) << int(XbaseError::DataTypeMismatch);
        QTest::newRow("text into number") << 2 << Value("3") << int(XbaseError::DataTypeMismatch);
        // 123456.78 needs nine characters with its point, one more than the width of 8.
        QTest::newRow("too wide for N 8.2") << 2 << Value(123456.78) << int(XbaseError::NumericOverflow);
        QTest::newRow("logical into date") << 3 << Value(true) << int(XbaseError::DataTypeMismatch);
    }
    void badValuesAreRefusedWithoutChange()
    {
        QFETCH(int, field);
        QFETCH(Value, value);
        QFETCH(int, error);
        Cursor c(QStringLiteral("c"), layout());
        c.append({Value(), Value("keep"), Value(1.5)});
        const Record before = c.read(1);
        QCOMPARE(errorOf([&] { c.setValue(1, field, value); }), error);
        QCOMPARE(c.read(1), before);
        // The same bad value is tried through append as well, since both ways in must refuse it.
        // The id copied from the first row plays no part.
        Record row = before;
        row[field] = value;
        QCOMPARE(errorOf([&] { c.append(row); }), error);
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.schema().at(0).autoincNext, 7); // a refused append uses no number
    }

    void outOfRangeRecordsAreErrors()
    {
        Cursor c(QStringLiteral("c"), layout());
        c.append({});
        QCOMPARE(errorOf([&] { c.read(0); }), int(XbaseError::RecordOutOfRange));
        QCOMPARE(errorOf([&] { c.read(2); }), int(XbaseError::RecordOutOfRange));
        // Fields count from 0, so 4 is one past the last of the four, while records count from 1.
        QCOMPARE(errorOf([&] { c.value(1, 4); }), int(XbaseError::FieldNotFound));
    }

    void tagsFollowEveryChange()
    {
        Cursor c(QStringLiteral("c"), layout());
        for (const char *name : {"delta", "alpha", "charlie"})
            c.append({Value(), Value(name)});
        Order *byName = c.addTag(QStringLiteral("name"), fieldKey(1));
        QCOMPARE(entries(*byName), (QList<qint64>{2, 3, 1}));

        c.append({Value(), Value("bravo")});
        QCOMPARE(entries(*byName), (QList<qint64>{2, 4, 3, 1}));
        c.setValue(2, 1, Value("echo"));
        QCOMPARE(entries(*byName), (QList<qint64>{4, 3, 1, 2}));
        c.write(3, {c.value(3, 0), Value("aaa")});
        QCOMPARE(entries(*byName), (QList<qint64>{3, 4, 1, 2}));
        // Deleted rows stay in the tag: walks hide them, a recall needs no index work.
        c.setDeleted(4, true);
        QCOMPARE(byName->entryCount(), 4);
        c.setDeleted(4, false);
        QCOMPARE(entries(*byName), (QList<qint64>{3, 4, 1, 2}));

        // Packing drops record 3 and closes the gap, so delta, echo and bravo become 1, 2 and 3.
        // By name that gives 3, 1, 2.
        c.setDeleted(3, true);
        c.pack();
        QCOMPARE(c.recordCount(), 3);
        QCOMPARE(c.value(1, 1).text().trimmed(), QStringLiteral("delta"));
        // The tag is fetched again by name, in other letter case, instead of through the pointer
        // taken before the pack.
        QCOMPARE(entries(*c.tag(QStringLiteral("NAME"))), (QList<qint64>{3, 1, 2}));
        c.zap();
        QCOMPARE(c.recordCount(), 0);
        QCOMPARE(c.tag(QStringLiteral("name"))->entryCount(), 0);
    }

    void keysSeeTheDeletionMark()
    {
        // Key functions get the values followed by the mark, so a tag can order by DELETED().
        Cursor c(QStringLiteral("c"), layout());
        for (int i = 0; i < 3; ++i)
            c.append({});
        Order *live = c.addTag(QStringLiteral("live"), [](const Record &r) {
            // Index 4 is the mark, just after the four fields. False sorts before true, so
            // deleting record 1 moves it behind 2 and 3, and the id settles the order among equal
            // marks.
            return encodeKeyParts({r.at(4), r.at(0)});
        });
        QCOMPARE(entries(*live), (QList<qint64>{1, 2, 3}));
        c.setDeleted(1, true);
        QCOMPARE(entries(*live), (QList<qint64>{2, 3, 1}));
        c.setDeleted(1, false);
        QCOMPARE(entries(*live), (QList<qint64>{1, 2, 3}));
    }

    void failingKeyLeavesRowAndTagsAlone()
    {
        Cursor c(QStringLiteral("c"), layout());
        c.append({Value(), Value("one")});
        c.addTag(QStringLiteral("picky"), [](const Record &r) {
            if (r.at(1).text().startsWith(u'x'))
                throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("no x"));
            return encodeKey(r.at(1));
        });
        // The key function throws after the value itself has passed the field's checks, so a
        // failure this late must still leave the old row and its entry in place.
        QCOMPARE(errorOf([&] { c.setValue(1, 1, Value("xx")); }), int(XbaseError::DataTypeMismatch));
        QCOMPARE(c.value(1, 1).text().trimmed(), QStringLiteral("one"));
        QCOMPARE(errorOf([&] { c.append({Value(), Value("xy")}); }), int(XbaseError::DataTypeMismatch));
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.tag(QStringLiteral("picky"))->entryCount(), 1);
    }

    void tagSeeks_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("last");
        QTest::addColumn<qint64>("recno");
        QTest::addColumn<bool>("found");
        // Keys: "ab"(1) "abc"(2) "abc"(3) "b\xff"(4) "b\xff\xff"(5) "c"(6)
        QTest::newRow("first with prefix") << QByteArray("ab") << false << qint64(1) << true;
        QTest::newRow("equal keys in record order") << QByteArray("abc") << false << qint64(2) << true;
        // With no match, a forward seek stops at the next higher key, here record 4, and reports
        // not found. A backward seek stops at the next lower one.
        QTest::newRow("between keys") << QByteArray("abd") << false << qint64(4) << false;
        QTest::newRow("past the end") << QByteArray("d") << false << qint64(0) << false;
        QTest::newRow("last with prefix") << QByteArray("ab") << true << qint64(3) << true;
        // No byte is higher than 0xFF, so the end of this prefix range can't be found by raising
        // the last byte; the step must carry over to "c".
        QTest::newRow("last with 0xFF prefix") << QByteArray("b\xff") << true << qint64(5) << true;
        QTest::newRow("last below a missing key") << QByteArray("bb") << true << qint64(3) << false;
        QTest::newRow("nothing below") << QByteArray("aa") << true << qint64(0) << false;
        QTest::newRow("empty key: everything") << QByteArray() << true << qint64(6) << true;
    }
    void tagSeeks()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, last);
        QFETCH(qint64, recno);
        QFETCH(bool, found);
        CursorTag tag(QStringLiteral("t"), nullptr, false);
        const QList<QByteArray> keys{"ab", "abc", "abc", "b\xff", "b\xff\xff", "c"};
        // Inserted from last to first, so the order found, including record 2 before 3 for the
        // equal "abc" keys, must come from the tag and not from the insertions.
        for (qsizetype i = keys.size(); i > 0; --i)
            tag.insert(keys[i - 1], i);
        // Starts as the opposite of the expected answer, so a seek that never sets it fails the
        // test.
        bool hit = !found;
        const OrderPosition p = last ? tag.seekLast(key, &hit) : tag.seek(key, &hit);
        QCOMPARE(p.recno, recno);
        QCOMPARE(hit, found);
    }

    void walkFromAVanishedEntry()
    {
        // A walk carries (key, record); when that entry is gone the neighbours are still found.
        CursorTag tag(QStringLiteral("t"), nullptr, false);
        tag.insert("a", 1);
        tag.insert("c", 2);
        QCOMPARE(tag.next({"b", 9}).recno, 2);
        QCOMPARE(tag.prev({"b", 9}).recno, 1);
        QVERIFY(tag.next({"c", 2}).atEnd());
        QVERIFY(tag.prev({"a", 1}).atEnd());
    }

    void tagManagement()
    {
        Cursor c(QStringLiteral("c"), layout());
        c.append({Value(), Value("b")});
        c.append({Value(), Value("a")});
        c.addTag(QStringLiteral("k"), fieldKey(1));
        // Tag names ignore case, so "K" replaces "k" instead of adding a second tag.
        Order *rebuilt = c.addTag(QStringLiteral("K"), fieldKey(0), true);
        QCOMPARE(c.tagNames(), QStringList{QStringLiteral("K")});
        QVERIFY(rebuilt->descending());
        // Still ascending by id (5, 7) although the tag is descending: the flag is only recorded
        // here, and first and next don't turn the order round.
        QCOMPARE(entries(*rebuilt), (QList<qint64>{1, 2}));
        QCOMPARE(errorOf([&] { c.removeTag(QStringLiteral("none")); }), int(XbaseError::TagNotFound));
        c.removeTag(QStringLiteral("k"));
        QVERIFY(!c.tag(QStringLiteral("k")));
        QVERIFY(c.lockRecord(2) && c.isRecordLocked(2) && c.lockFile());
        // One call releases both the record lock and the file lock.
        c.unlock();
        QVERIFY(!c.isRecordLocked(2) && !c.isFileLocked());
    }
};

QTEST_GUILESS_MAIN(TestCursor)
#include "tst_cursor.moc"
