/*
 * Checks how a work area moves over, searches and changes the rows of an in-memory cursor. Each
 * test but the empty-table check builds its own copy of the six sample rows, wraps it in one or
 * two work areas, and compares record numbers after every move or search. The two table-driven
 * tests run one body over many combinations of order, direction, deletion hiding and filter or
 * key. The rest follow one pointer through a sequence of calls, so their statements depend on the
 * position and flags left by the lines before.
 */
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

#include "platform/xbase/table_test_support.h"

using namespace remit;

namespace {

// Six rows; 2 and 5 carry the deletion mark. Tags: name, n, and name built descending.
//   1 delta 4 | 2 alpha 1 (del) | 3 echo 5 | 4 bravo 2 | 5 charlie 3 (del) | 6 alpha 6
std::shared_ptr<Cursor> sample()
{
    // The field order fixes the indexes used below: name is 0, n is 1, opt is 2. The last argument
    // makes opt nullable, which the insert test relies on.
    auto c = Cursor::create(QStringLiteral("sample"),
                            Schema{Field::character(QStringLiteral("name"), 8), Field::numeric(QStringLiteral("n"), 4),
                                   Field::numeric(QStringLiteral("opt"), 4, 0, true)});
    const QList<std::pair<const char *, int>> rows{{"delta", 4}, {"alpha", 1},   {"echo", 5},
                                                   {"bravo", 2}, {"charlie", 3}, {"alpha", 6}};
    // Record numbers start at 1 and follow this list, so delta becomes row 1. The rows give no
    // value for opt.
    for (const auto &[name, n] : rows)
        c->append({Value(name), Value(n)});
    c->setDeleted(2, true);
    c->setDeleted(5, true);
    // Builds a key function for one field. The inner lambda must capture the index by value,
    // because it outlives the call that made it.
    const auto key = [](int field) { return [field](const Record &r) { return encodeKey(r.at(field)); }; };
    c->addTag(QStringLiteral("name"), key(0));
    c->addTag(QStringLiteral("n"), key(1));
    // Same key as the name tag but stored in reverse, so a walk can tell a tag's own direction
    // from one asked for in setOrder.
    c->addTag(QStringLiteral("nd"), key(0), true);
    return c;
}

// Collects record numbers from the top to the end and leaves the area at EOF, a state the walks
// test checks right after.
QList<qint64> walkForward(WorkArea &a)
{
    QList<qint64> out;
    for (a.goTop(); !a.eof(); a.skip())
        out.append(a.recno());
    return out;
}

// Collects from the bottom up but prepends, so the result compares directly with a forward walk.
// The loop has to test bof() and not the record number, since stepping before the first row leaves
// the pointer on that row.
QList<qint64> walkBackward(WorkArea &a)
{
    QList<qint64> out;
    for (a.goBottom(); !a.bof(); a.skip(-1))
        out.prepend(a.recno());
    return out;
}

using test::errorOf;

// Passes rows 1, 4 and 6, whose n is 4, 2 and 6. The upper-case name also shows that field lookup
// ignores case.
const AreaCondition evenN = [](const WorkArea &a) { return int(a.value(QStringLiteral("N")).number()) % 2 == 0; };

} // namespace

// Lets the direction travel through test data columns, which store values by meta-type. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(WorkArea::Direction)

class TestWorkArea : public QObject {
    Q_OBJECT
private slots:
    void walks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<WorkArea::Direction>("direction");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QList<qint64>>("expected");
        using D = WorkArea::Direction;
        QTest::newRow("physical") << QString() << D::AsTag << true << false << QList<qint64>{1, 3, 4, 6};
        QTest::newRow("physical, deleted shown")
            << QString() << D::AsTag << false << false << QList<qint64>{1, 2, 3, 4, 5, 6};
        QTest::newRow("by name") << QStringLiteral("NAME") << D::AsTag << true << false << QList<qint64>{6, 4, 1, 3};
        // Equal keys keep record order, so the two alpha rows come as 2, 6. The descending case
        // below is the exact reverse, ties included: 6, 2.
        QTest::newRow("by name, deleted shown")
            << QStringLiteral("name") << D::AsTag << false << false << QList<qint64>{2, 6, 4, 5, 1, 3};
        QTest::newRow("by name descending")
            << QStringLiteral("name") << D::Descending << true << false << QList<qint64>{3, 1, 4, 6};
        QTest::newRow("descending, deleted shown")
            << QStringLiteral("name") << D::Descending << false << false << QList<qint64>{3, 1, 5, 4, 6, 2};
        // AsTag keeps the tag's built-in direction, while Ascending in the next case overrides it
        // and gives the same walk as the plain name tag.
        QTest::newRow("tag built descending")
            << QStringLiteral("nd") << D::AsTag << true << false << QList<qint64>{3, 1, 4, 6};
        QTest::newRow("descending tag read ascending")
            << QStringLiteral("nd") << D::Ascending << true << false << QList<qint64>{6, 4, 1, 3};
        QTest::newRow("physical, filter") << QString() << D::AsTag << true << true << QList<qint64>{1, 4, 6};
        // By n the rows run 2, 4, 5, 1, 3, 6. The filter drops the odd values 1, 3 and 5, leaving
        // 4, 1, 6.
        QTest::newRow("by n, filter, deleted shown")
            << QStringLiteral("n") << D::AsTag << false << true << QList<qint64>{4, 1, 6};
    }
    void walks()
    {
        QFETCH(QString, tag);
        QFETCH(WorkArea::Direction, direction);
        QFETCH(bool, hidden);
        QFETCH(bool, filtered);
        QFETCH(QList<qint64>, expected);
        WorkArea a(QStringLiteral("s"), sample());
        a.setDeletedHidden(hidden);
        a.setOrder(tag, direction);
        if (filtered)
            a.setFilter(evenN);
        QCOMPARE(a.visibleRecnos(), std::vector<qint64>(expected.begin(), expected.end()));
        QCOMPARE(walkForward(a), expected);
        QVERIFY(a.eof() && !a.bof());
        // EOF stands one past the last record, so six rows give 7, whatever the order, filter or
        // hidden rows.
        QCOMPARE(a.recno(), 7);
        QCOMPARE(walkBackward(a), expected);
        QVERIFY(a.bof() && !a.eof());
        QCOMPARE(a.recno(), expected.first()); // BOF keeps the pointer on the first row
    }

    void bofAndEofEdges()
    {
        WorkArea empty(QStringLiteral("e"),
                       Cursor::create(QStringLiteral("e"), Schema{Field::logical(QStringLiteral("l"))}));
        // With no rows both flags are set at once, and the EOF position is 0 + 1 = 1. A skip in
        // either direction is then an error.
        QVERIFY(empty.bof() && empty.eof());
        QCOMPARE(empty.recno(), 1);
        QCOMPARE(errorOf([&] { empty.skip(); }), int(XbaseError::EndOfFile));
        QCOMPARE(errorOf([&] { empty.skip(-1); }), int(XbaseError::BeginningOfFile));
        QCOMPARE(empty.value(0), Value(false)); // at EOF fields read as their empty values

        WorkArea a(QStringLiteral("s"), sample());
        // A filter that rejects every row behaves like an empty table for both flags, but the EOF
        // position still counts all six records.
        a.setFilter([](const WorkArea &) { return false; });
        a.goTop();
        QVERIFY(a.bof() && a.eof());
        QCOMPARE(a.recno(), 7);
        a.goBottom();
        QVERIFY(a.bof() && a.eof());

        a.clearFilter();
        a.goTop();
        // Overshooting is not an error: four rows are visible, so ten steps stop at EOF. The error
        // comes from the next skip, which starts there already.
        a.skip(10);
        QVERIFY(a.eof() && !a.bof());
        QCOMPARE(errorOf([&] { a.skip(); }), int(XbaseError::EndOfFile));
        a.skip(-1); // back from the end lands on the last visible row
        QCOMPARE(a.recno(), 6);
        // Going back past row 1 sets BOF and keeps the pointer on row 1. Another backward skip
        // from that state raises the error.
        a.skip(-10);
        QVERIFY(a.bof());
        QCOMPARE(a.recno(), 1);
        QCOMPARE(errorOf([&] { a.skip(-1); }), int(XbaseError::BeginningOfFile));
        a.skip(); // from BOF the pointer was on row 1: on to the next visible
        QVERIFY(!a.bof());
        QCOMPARE(a.recno(), 3);
        a.skip(0);
        QCOMPARE(a.recno(), 3);

        // GO reaches a hidden row; a walk goes on from it.
        a.go(2);
        QVERIFY(!a.isVisible() && a.isDeleted());
        QCOMPARE(a.value(QStringLiteral("name")).text().trimmed(), QStringLiteral("alpha"));
        a.skip();
        QCOMPARE(a.recno(), 3);
        QCOMPARE(errorOf([&] { a.go(0); }), int(XbaseError::RecordOutOfRange));
        // Record 7 is where the pointer rests at EOF, yet go() refuses it: it takes existing
        // records, here 1 to 6.
        QCOMPARE(errorOf([&] { a.go(7); }), int(XbaseError::RecordOutOfRange));
        QCOMPARE(errorOf([&] { a.value(QStringLiteral("nosuch")); }), int(XbaseError::FieldNotFound));
    }

    void seeks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<Value>("key");
        QTest::addColumn<bool>("exact");
        // Zero can stand for a miss because no record has that number.
        QTest::addColumn<qint64>("expected"); // 0: not found
        QTest::newRow("prefix skips a deleted match")
            << QStringLiteral("name") << false << true << Value("alp") << false << qint64(6);
        QTest::newRow("prefix, deleted shown")
            << QStringLiteral("name") << false << false << Value("alp") << false << qint64(2);
        // Exact compares the whole key, so "alp" fails against "alpha", while the blanks that pad
        // "bravo" to the field's eight characters do not count.
        QTest::newRow("exact refuses a prefix")
            << QStringLiteral("name") << false << true << Value("alp") << true << qint64(0);
        QTest::newRow("exact ignores trailing blanks")
            << QStringLiteral("name") << false << true << Value("bravo") << true << qint64(4);
        QTest::newRow("only match deleted")
            << QStringLiteral("name") << false << true << Value("charlie") << false << qint64(0);
        QTest::newRow("deleted match shown")
            << QStringLiteral("name") << false << false << Value("charlie") << false << qint64(5);
        QTest::newRow("no such key") << QStringLiteral("name") << false << true << Value("foxtrot") << false
                                     << qint64(0);
        // The prefix "c" would match charlie, but that row is deleted and hidden, so the search
        // falls between bravo and delta.
        QTest::newRow("between keys") << QStringLiteral("name") << false << true << Value("c") << false << qint64(0);
        // An empty prefix matches every key, so the search stops on the first visible row by name.
        // That is 6, since row 2 is hidden.
        QTest::newRow("empty key finds the first")
            << QStringLiteral("name") << false << true << Value("") << false << qint64(6);
        // Reversing the order reverses ties as well, so of the two alpha rows 6 now comes before 2
        // and is met first.
        QTest::newRow("descending: first in that order")
            << QStringLiteral("name") << true << false << Value("alpha") << false << qint64(6);
        QTest::newRow("descending prefix")
            << QStringLiteral("name") << true << true << Value("e") << false << qint64(3);
        QTest::newRow("number") << QStringLiteral("n") << false << true << Value(2) << false << qint64(4);
        QTest::newRow("number not there") << QStringLiteral("n") << false << true << Value(2.5) << false << qint64(0);
    }
    void seeks()
    {
        QFETCH(QString, tag);
        QFETCH(bool, descending);
        QFETCH(bool, hidden);
        QFETCH(Value, key);
        QFETCH(bool, exact);
        QFETCH(qint64, expected);
        WorkArea a(QStringLiteral("s"), sample());
        a.setDeletedHidden(hidden);
        a.setOrder(tag, descending ? WorkArea::Direction::Descending : WorkArea::Direction::AsTag);
        QCOMPARE(a.seek(key, exact), expected != 0);
        // The return value and the found flag must agree, for a hit and for a miss.
        QCOMPARE(a.found(), expected != 0);
        if (expected) {
            QCOMPARE(a.recno(), expected);
        } else {
            QVERIFY(a.eof()); // a failed seek leaves the pointer at the end, not the nearest row
            QCOMPARE(a.recno(), 7);
        }
    }

    void seekFollowsSettingsAndFilter()
    {
        // The area keeps a pointer to these settings, and changes made below take effect on its
        // next seek. They are declared first so that they outlive it.
        SessionSettings settings;
        WorkArea a(QStringLiteral("s"), sample(), &settings);
        // A seek needs an active tag. In physical order it raises an error and does not report a
        // plain miss.
        QCOMPARE(errorOf([&] { a.seek(Value("a")); }), int(XbaseError::NoOrderSet));
        a.setOrder(QStringLiteral("name"));
        QVERIFY(a.seek(Value("alp")));
        settings.exact = true;
        QVERIFY(!a.seek(Value("alp")));
        settings.exact = false;
        settings.nearestOnFailedSeek = true;
        // Landing on a nearby row is still a failed search, so the result stays false.
        QVERIFY(!a.seek(Value("c")));
        QCOMPARE(a.recno(), 1); // delta: the next visible row after the missing key
        settings.nearestOnFailedSeek = false;
        // A seek honours the filter too: echo has n = 5 and is passed over, delta has n = 4 and is
        // found.
        a.setFilter(evenN);
        QVERIFY(!a.seek(Value("echo"))); // echo has an odd n
        QVERIFY(a.seek(Value("delta")));
        a.skip();
        QVERIFY(!a.found()); // a plain move forgets the last search
    }

    void locateAndContinue()
    {
        WorkArea a(QStringLiteral("s"), sample());
        a.setOrder(QStringLiteral("name"));
        // By name the visible rows are 6, 4, 1, 3 with n of 6, 2, 4, 5. The condition skips bravo,
        // so the hits come as 6, 1, 3.
        const AreaCondition big = [](const WorkArea &w) { return w.value(1).number() > 2; };
        QVERIFY(a.locate(big));
        QCOMPARE(a.recno(), 6);
        QVERIFY(a.continueLocate());
        QCOMPARE(a.recno(), 1);
        QVERIFY(a.continueLocate());
        QCOMPARE(a.recno(), 3);
        QVERIFY(!a.continueLocate());
        QVERIFY(a.eof() && !a.found());
        // Continuing again from the end just returns false, unlike skip(), which raises an error
        // there.
        QVERIFY(!a.continueLocate());
        QVERIFY(!a.locate([](const WorkArea &w) { return w.value(0).text().startsWith(u'c'); })); // charlie is deleted
        QVERIFY(a.eof());
    }

    void twoViewsShareRowsNotPointers()
    {
        auto rows = sample();
        WorkArea first(QStringLiteral("a"), rows);
        WorkArea second(QStringLiteral("b"), rows);
        second.setOrder(QStringLiteral("name"));
        second.setFilter(evenN);
        second.goTop();
        first.goBottom();
        QCOMPARE(first.recno(), 6);
        QCOMPARE(second.recno(), 6);
        second.skip();
        QCOMPARE(second.recno(), 4);
        QCOMPARE(first.recno(), 6);
        QCOMPARE(walkForward(first), (QList<qint64>{1, 3, 4, 6})); // the other view's filter is not ours

        first.go(4);
        // The change goes to the shared cursor, so the second area reads 7 without reopening or
        // refreshing anything.
        first.replace(QStringLiteral("n"), Value(7));
        second.go(4);
        QCOMPARE(second.value(QStringLiteral("n")).number(), 7.0);

        // A row the other view adds is found when this one walks past its last known row.
        first.goBottom();
        second.append({Value("zulu"), Value(8)});
        first.skip();
        QVERIFY(!first.eof());
        QCOMPARE(first.recno(), 7);
        QCOMPARE(first.value(0).text().trimmed(), QStringLiteral("zulu"));
    }

    void goAgainSeesAKeyChangedElsewhere()
    {
        auto rows = sample();
        WorkArea writer(QStringLiteral("a"), rows);
        WorkArea reader(QStringLiteral("b"), rows);
        reader.setOrder(QStringLiteral("name"));
        QVERIFY(reader.seek(Value("bravo")));
        writer.go(4);
        writer.replace(QStringLiteral("name"), Value("zulu"));
        // If go() did nothing when already on the record, the next skip would go on from the old
        // bravo place and reach delta instead of the end.
        reader.go(4); // the same row, but its entry in the order moved
        reader.skip();
        QVERIFY(reader.eof());
        // Repeating go() with nothing changed must not disturb the place in the order: after delta
        // comes echo, row 3.
        reader.go(1);
        reader.go(1);
        reader.skip();
        QCOMPARE(reader.recno(), 3);
    }

    void changesKeepTheOrderInStep()
    {
        WorkArea a(QStringLiteral("s"), sample());
        a.setOrder(QStringLiteral("name"));
        QVERIFY(a.seek(Value("bravo")));
        a.replace(QStringLiteral("name"), Value("zulu"));
        a.skip(); // the row moved to the end of the order with the pointer on it
        QVERIFY(a.eof());
        QCOMPARE(walkForward(a), (QList<qint64>{6, 1, 3, 4}));

        QVERIFY(a.seek(Value("delta")));
        a.deleteRecord();
        QCOMPARE(a.recno(), 1); // the pointer stays on the row it deleted
        QCOMPARE(walkForward(a), (QList<qint64>{6, 3, 4}));
        // Row 1 is now hidden, and a seek passes over hidden rows, so deleted rows must be shown
        // before it can be found and recalled.
        a.setDeletedHidden(false);
        QVERIFY(a.seek(Value("delta")));
        a.recall();
        a.setDeletedHidden(true);
        QCOMPARE(walkForward(a), (QList<qint64>{6, 1, 3, 4}));

        const qint64 added = a.appendBlank();
        QCOMPARE(added, 7);
        QCOMPARE(a.recno(), 7);
        QCOMPARE(a.value(0).text(), QStringLiteral("        "));
        a.skip(); // a blank name sorts first: the next row in the order is alpha
        QCOMPARE(a.recno(), 6);

        a.setOrder(QString());
        a.go(3);
        a.setOrder(QStringLiteral("n")); // changing the order keeps the pointer on its row
        QCOMPARE(a.recno(), 3);
        // By n, row 3 holds 5 and row 6 holds 6, so the step to 6 proves that the place in the new
        // order was found as well as the row.
        a.skip();
        QCOMPARE(a.recno(), 6);
    }

    void insertNamesItsColumns()
    {
        WorkArea a(QStringLiteral("s"), sample());
        a.insert({QStringLiteral("NAME")}, {Value("x")});
        QCOMPARE(a.recno(), 7);
        QCOMPARE(a.value(1), Value(0.0, 0)); // not nullable: blank
        QVERIFY(a.value(2).isNull());        // nullable: null
        QCOMPARE(errorOf([&] { a.insert({QStringLiteral("bad")}, {Value(1)}); }), int(XbaseError::FieldNotFound));
        QCOMPARE(errorOf([&] { a.insert({QStringLiteral("n")}, {}); }), int(XbaseError::InvalidArgument));
        // Seven is the six sample rows plus the one good insert: an unknown column or a count
        // mismatch is refused before a row is added.
        QCOMPARE(a.recordCount(), 7);
    }

    void writesAtTheEndAreErrors()
    {
        WorkArea a(QStringLiteral("s"), sample());
        a.goBottom();
        a.skip();
        QCOMPARE(errorOf([&] { a.replace(0, Value("x")); }), int(XbaseError::EndOfFile));
        QCOMPARE(errorOf([&] { a.deleteRecord(); }), int(XbaseError::EndOfFile));
        QCOMPARE(errorOf([&] { a.recall(); }), int(XbaseError::EndOfFile));
        // Locking at EOF reports failure by its result, where the three writes above raise errors.
        QVERIFY(!a.lockRecord());
        a.go(3);
        QVERIFY(a.lockRecord());
        // The lock is held on the shared cursor under the record number, not just in the area.
        QVERIFY(a.source().isRecordLocked(3));
    }

    void stateRoundTrip()
    {
        WorkArea a(QStringLiteral("s"), sample());
        a.setOrder(QStringLiteral("name"), WorkArea::Direction::Descending);
        a.setFilter(evenN);
        QVERIFY(a.seek(Value("delta")));
        // The saved state covers the pointer, found flag, order, direction and filter. All but the
        // found flag are changed by the calls below or the move to the bottom, so restoring has to
        // bring them back together.
        const WorkArea::State saved = a.saveState();
        a.setOrder(QString());
        a.clearFilter();
        a.goBottom();
        a.restoreState(saved);
        QCOMPARE(a.recno(), 1);
        QVERIFY(a.found() && a.hasFilter() && a.isDescending());
        // Descending with the filter, delta is followed by bravo, since charlie is deleted.
        // Ascending would have run to the end, because echo has an odd n.
        a.skip();
        QCOMPARE(a.recno(), 4);
    }
};

// Runs the tests without a GUI, so no display is needed. The moc include has to follow the class,
// because a Q_OBJECT class defined in a source file needs its generated code compiled in the same
// unit.
QTEST_GUILESS_MAIN(TestWorkArea)
#include "tst_work_area.moc"
