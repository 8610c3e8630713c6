// What a table does to itself: tags kept in step with every change, PACK and ZAP, structure
// changes, the swap that makes them safe to interrupt, copies and the reuse of deleted rows.

#include "platform/xbase/index_key.h"
#include "platform/xbase/table/file_swap.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/table/table_copy.h"
#include "platform/xbase/table_test_support.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;
using remit::test::errorOf;
using remit::test::python;

namespace {

// Understands the field names and DELETED(), the deletion mark that follows the values.
KeyFunction testBinder(const QString &expression, const Schema &schema, const char *codec)
{
    if (expression.trimmed().compare(QStringLiteral("DELETED()"), Qt::CaseInsensitive) == 0) {
        // The mark sits one place past the last field: with five fields numbered 0 to 4 it is
        // value 5. The position is worked out when the key is bound and copied into the lambda, so
        // the key function does not depend on the schema reference staying alive.
        const int mark = schema.count();
        return [mark](const Record &r) { return encodeKey(r.value(mark)); };
    }
    // Any other text goes to the field binder, including an expression that merely contains
    // DELETED(), because the comparison above covers the whole trimmed expression.
    return fieldKeyBinder(expression, schema, codec);
}

// Exclusive as the default suits the tests that add tags, since addTag() on a shared table fails
// with ExclusiveRequired. The binder is what lets a reopened table compute keys again from the
// expressions stored with its tags.
TableOptions withBinder(OpenMode mode = OpenMode::Exclusive)
{
    TableOptions o;
    o.mode = mode;
    o.keyBinder = testBinder;
    return o;
}

// The record numbers of a tag in ascending key order.
QList<qint64> walk(Order *tag)
{
    QList<qint64> out;
    // The end is tested before anything is appended, so a tag whose first position is already at
    // the end gives an empty list.
    for (OrderPosition p = tag->first(); !p.atEnd(); p = tag->next(p))
        out.append(p.recno);
    return out;
}

// Tests address these fields by position, 0 to 4, so a change of order here breaks their checks.
// Position 0 is numbered by the table when a row is appended with a null there.
Schema journalLayout()
{
    // Like the exchange journal: key, time, kind, packed file, name.
    return Schema{Field::autoincInteger("v26__01"), Field::dateTime("v26__02"), Field::numeric("v26__04", 1, 0),
                  Field::memo("v26__05", true), Field::character("v26__06", 12)};
}

} // namespace

// Qt Test calls init() before each test function and before each row of a data-driven one, so
// every run starts in an empty directory and short table names cannot meet files left by another
// test.
class TstTableMaintenance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void tagsFollowEveryChange();
    void deletedRowFoundRecalledAndReusedWithItsKey();
    void packDropsDeletedRowsAndCompactsMemos();
    void zapKeepsLayoutTagsAndNumbering();
    void structureChangesKeepValuesAndOrder();
    void failedStructureChangeLeavesTableAlone();
    void interruptedSwapFinishesAtNextOpen();
    void tagsNeedExclusiveUseAndBoundKeys();
    void emptyCopyKeepsCopiedKeys();
    void copyByPositionIgnoresNames();
    void bulkAppendCommitsAndIndexes();
    // Qt Test finds this slot by its _data suffix and runs the test of the same name once for each
    // row it adds.
    void damagedIndexRefusesTheChangeWhole_data();
    void damagedIndexRefusesTheChangeWhole();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replacing the pointer deletes the previous directory with its contents. Tests keep their
    // tables in local variables, so these are closed before the next init() gets here.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstTableMaintenance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs append, single value, whole row and deletion mark against two live tags, then repeats an
// append after reopening, where the keys come from the binder instead of the functions passed to
// addTag().
void TstTableMaintenance::tagsFollowEveryChange()
{
    auto t =
        Table::create(path("v03"), Schema{Field::autoincInteger("id"), Field::character("name", 6)}, {}, withBinder());
    for (const char *name : {"pear", "apple", "fig"})
        t->append({Value(), Value(name)});
    // The tag is added after the rows, so it has to take in existing records: apple (2), fig (3),
    // pear (1).
    Order *byName = t->addTag("name", "name", testBinder("name", t->schema(), "windows-1251"));
    // The last argument makes the tag descending, which the reopened table must still know.
    t->addTag("id", "id", testBinder("id", t->schema(), "windows-1251"), true);
    QCOMPARE(walk(byName), (QList<qint64>{2, 3, 1}));
    t->append({Value(), Value("banana")});
    t->setValue(1, 1, Value("cherry"));
    // A whole-row write carries the automatic key as well; passing 3 again keeps the number of the
    // row.
    t->write(3, {Value(3), Value("avocado")});
    t->setDeleted(2, true); // the name key does not change with the mark
    // The names are now apple (2), avocado (3), banana (4) and cherry (1). An entry left behind
    // under fig or pear would show as an extra or misplaced record number.
    QCOMPARE(walk(byName), (QList<qint64>{2, 3, 4, 1}));
    bool found = false;
    // A seek with the beginning of a key counts as found: "ch" lands on cherry in record 1, while
    // "kiwi" begins no key in the tag.
    OrderPosition p = byName->seek(encodeKey(Value("ch")), &found);
    QVERIFY(found);
    QCOMPARE(p.recno, 1);
    byName->seek(encodeKey(Value("kiwi")), &found);
    QVERIFY(!found);
    // An empty string is the passing answer; checkIndex() otherwise returns text, which QCOMPARE
    // prints on failure.
    QCOMPARE(t->checkIndex(), QString());

    // Reopened with the same binder, the tags are kept in step again.
    t.reset();
    // The exclusive table had to be closed first, or this second open would be refused as in use.
    t = Table::open(path("v03"), withBinder(OpenMode::Shared));
    QCOMPARE(t->tagNames(), (QStringList{"name", "id"}));
    // The tag was added as "id", so this lookup also shows that tag names are matched without
    // regard to case.
    QVERIFY(t->tag("ID")->descending());
    t->append({Value(), Value("aaa")});
    // "aaa" sorts before "apple", so the new record 5 must come first.
    QCOMPARE(walk(t->tag("name")).first(), 5);
    QCOMPARE(t->checkIndex(), QString());
}

// Plays the reuse of a row: one session marks it, the next finds it by the DELETED() tag, locks
// it, recalls it and overwrites it in place.
void TstTableMaintenance::deletedRowFoundRecalledAndReusedWithItsKey()
{
    auto t = Table::create(path("v26"), journalLayout(), {}, withBinder());
    for (int i = 0; i < 4; ++i)
        t->append({Value(), Value(QDateTime(QDate(2024, 1, 1 + i), QTime(10, 0))), Value(1), Value::binary("gz"),
                   Value("K0001")});
    t->addTag("v26__99", "DELETED()", testBinder("DELETED()", t->schema(), "windows-1251"));
    t->setDeleted(3, true);
    t.reset();

    // Another session finds the marked row through the tag, recalls it and writes it anew.
    t = Table::open(path("v26"), withBinder(OpenMode::Shared));
    Order *marks = t->tag("v26__99");
    bool found = false;
    // Record 3 is the only marked row, so the key of true leads straight to it without reading the
    // table through.
    const OrderPosition free = marks->seek(encodeKey(Value(true)), &found);
    QVERIFY(found);
    QCOMPARE(free.recno, 3);
    // The table is shared here, so the row is locked before its key is read and stays locked until
    // the write is done; otherwise another session could take the same free row.
    QVERIFY(t->lockRecord(free.recno));
    // The old key is read before the row is overwritten and written back with the new values, so
    // reuse consumes no number.
    const Value key = t->value(free.recno, 0);
    t->setDeleted(free.recno, false);
    // The name is padded to the full 12 characters because character values read back at field
    // width, and the row is compared whole below.
    Record fresh{key, Value(QDateTime(QDate(2024, 5, 5), QTime(9, 0))), Value(1), Value::binary("new"),
                 Value("K0002       ")};
    t->write(free.recno, fresh);
    t->unlock();
    QCOMPARE(t->read(3), fresh);
    QCOMPARE(t->value(3, 0), Value(3));
    QVERIFY(!t->isDeleted(3));
    // Recalling the row must have moved its entry from true to false, or the next search would
    // offer a row in use as free.
    marks->seek(encodeKey(Value(true)), &found);
    QVERIFY(!found);
    QCOMPARE(t->checkIndex(), QString());
    // The key sequence went on untouched.
    QCOMPARE(t->append({Value()}), 5);
    QCOMPARE(t->value(5, 0), Value(5));
}

// Six rows with automatic keys 1 to 6 lose records 2 and 4; the survivors 1, 3, 5 and 6 move up to
// records 1 to 4, and their memos are written to a new, smaller file.
void TstTableMaintenance::packDropsDeletedRowsAndCompactsMemos()
{
    auto t = Table::create(path("p"), journalLayout(), {}, withBinder());
    const QByteArray big(20000, 'x');
    for (int i = 1; i <= 6; ++i)
        t->append({Value(), Value(QDateTime()), Value(i % 10), Value::binary(big + QByteArray::number(i)),
                   Value(QString::number(i))});
    // These rewrites matter for the size check: nine memos of about 20000 bytes have been written,
    // of which four survive, and 4/9 is under half. With only the six original memos, 4/6 would
    // not be.
    for (int i = 0; i < 3; ++i)
        t->setValue(6, 3, Value::binary(big + "again" + QByteArray::number(i))); // leaves old blocks behind
    t->addTag("v26__06", "v26__06", testBinder("v26__06", t->schema(), "windows-1251"));
    t->setDeleted(2, true);
    t->setDeleted(4, true);
    // Taken after the deletions and just before the pack, so that the difference is the work of
    // pack() alone.
    const qint64 memoBefore = QFileInfo(path("p.fpt")).size();
    t->pack();
    QCOMPARE(t->recordCount(), 4);
    QCOMPARE(t->value(1, 4), Value("1           "));
    QCOMPARE(t->value(2, 4), Value("3           "));
    QCOMPARE(t->value(2, 3), Value::binary(big + "3"));
    // Old record 6 is now record 4 and must carry the last of its three rewrites, not an earlier
    // memo.
    QCOMPARE(t->value(4, 3), Value::binary(big + "again2"));
    QCOMPARE(t->value(4, 0), Value(6)); // keys stay with their rows
    QVERIFY(QFileInfo(path("p.fpt")).size() < memoBefore / 2);
    QCOMPARE(t->checkIndex(), QString());
    // The tag has to follow the new record numbers: names 1, 3, 5 and 6 now belong to records 1,
    // 2, 3 and 4.
    QCOMPARE(walk(t->tag("v26__06")), (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(t->append({Value()}), 5);
    // Keys 1 to 6 were handed out before, so the count goes on at 7 although the new row is record
    // 5.
    QCOMPARE(t->value(5, 0), Value(7));
    // Once the swap is complete neither the new table under its temporary name nor the journal may
    // remain; a journal left behind would be acted on at the next open.
    QVERIFY(!QFileInfo::exists(path("p.dbf.new~")));
    QVERIFY(!QFileInfo::exists(FileSwap::journalPath(path("p.dbf"))));
}

// Two rows take the numbers 1 and 2 before the table is emptied; the first row added afterwards is
// record 1 again but gets key 3.
void TstTableMaintenance::zapKeepsLayoutTagsAndNumbering()
{
    auto t = Table::create(path("z"), journalLayout(), {}, withBinder());
    t->append({Value(), Value(QDateTime()), Value(1), Value::binary("a"), Value("a")});
    t->append({Value()});
    t->addTag("v26__06", "v26__06", testBinder("v26__06", t->schema(), "windows-1251"));
    t->zap();
    QCOMPARE(t->recordCount(), 0);
    QCOMPARE(t->schema().count(), journalLayout().count());
    QVERIFY(t->schema().at(0).isAutoinc());
    QCOMPARE(t->tagNames(), QStringList{"v26__06"});
    // The tag survives with no entries, and the append below must fill it, which checkIndex()
    // confirms.
    QCOMPARE(t->tag("v26__06")->entryCount(), 0);
    QCOMPARE(t->append({Value(), Value(QDateTime()), Value(1), Value::binary("b"), Value("b")}), 1);
    QCOMPARE(t->value(1, 0), Value(3));
    QCOMPARE(t->checkIndex(), QString());
}

void TstTableMaintenance::structureChangesKeepValuesAndOrder()
{
    // The transfer table grows the way the upgrade grows it: a flag field widened, fields appended
    // after the state field, one dropped; memos and nulls come through every step.
    Schema start{Field::autoincInteger("v21__01"), Field::character("v21__07", 4), Field::memo("v21__11"),
                 Field::numeric("v21__99", 1, 0), Field::date("v21__15", true)};
    auto t = Table::create(path("v21"), start, {}, withBinder());
    t->append({Value(), Value("0101"), Value::memo(QStringLiteral("Сообщение первое")), Value(1), Value::null()});
    t->append({Value(), Value("1100"), Value::memo(QString()), Value(3), Value(QDate(2024, 3, 1))});
    t->append({Value(), Value("0000"), Value::memo(QStringLiteral("третье").repeated(300)), Value(0),
               Value(QDate(2024, 3, 2))});
    // A marked row is kept with its mark and its place by a structure change, unlike in a pack, so
    // the count stays 3 below.
    t->setDeleted(2, true);
    t->addTag("v21__01", "v21__01", testBinder("v21__01", t->schema(), "windows-1251"));
    // Rows 1 and 3 are read before any change, to be compared value by value with the altered
    // table.
    const Record row1 = t->read(1);
    const Record row3 = t->read(3);

    Field widened = Field::character("v21__07", 5);
    // Widening from 4 to 5 characters pads the stored text, so "0101" reads back with one blank
    // behind it.
    t->alterField("v21__07", widened);
    QCOMPARE(t->value(1, 1), Value("0101 "));
    t->addField(Field::character("v21__14", 20, true));
    // The position counts from 0: place 3 lies after the memo and pushes v21__99 to place 4.
    // Without a position, as in the call above, the field goes to the end.
    t->addField(Field::numeric("v21__12", 3, 0), 3); // before the state field
    t->dropField("v21__15");

    const QStringList names = [&] {
        QStringList n;
        for (const Field &f : t->schema())
            n << f.name;
        return n;
    }();
    // The schema holds field names in upper case however they were passed in, while the tag name
    // checked below keeps its lower case.
    QCOMPARE(names, (QStringList{"V21__01", "V21__07", "V21__11", "V21__12", "V21__99", "V21__14"}));
    QCOMPARE(t->recordCount(), 3);
    QVERIFY(t->isDeleted(2));
    QCOMPARE(t->value(1, 0), row1.at(0));
    QCOMPARE(t->value(1, 2), row1.at(2));
    QCOMPARE(t->value(3, 2), row3.at(2));
    // The same field at two positions: 3 in the old record, 4 since v21__12 was inserted before
    // it.
    QCOMPARE(t->value(3, 4), row3.at(3));
    QCOMPARE(t->value(3, 3), Value(0.0, 0));
    QCOMPARE(t->value(3, 5), Value(QString(20, u' '))); // a new field starts blank, not null
    QVERIFY(t->schema().at(0).isAutoinc());
    QCOMPARE(t->tagNames(), QStringList{"v21__01"});
    QCOMPARE(t->checkIndex(), QString());
    QCOMPARE(t->append({Value()}), 4);
    QCOMPARE(t->value(4, 0), Value(4));
    // The table is closed first so that the outside reader opens a finished file.
    t.reset();

    // And another tool reads the result the same.
    const QByteArray out = python(QStringLiteral(R"(
import dbf, sys
t = dbf.Table(sys.argv[1]); t.open()
print(dbf.field_names(t))
print(t[0].v21__07, t[0].v21__11, dbf.is_deleted(t[1]))
)"),
                                  {path("v21.dbf")});
    // The two blanks after 0101 are the padding of the widened field and the separator of print().
    // Python counts rows from 0, so t[1] is record 2, the marked one.
    QCOMPARE(QString::fromUtf8(out),
             QStringLiteral("['v21__01', 'v21__07', 'v21__11', 'v21__12', 'v21__99', 'v21__14']\n"
                            "0101  Сообщение первое True\n"));
}

// A conversion that fails on a stored value must leave the table file byte for byte as it was and
// clear away its half-made new files.
void TstTableMaintenance::failedStructureChangeLeavesTableAlone()
{
    auto t = Table::create(path("f"), Schema{Field::numeric("n", 9, 2), Field::memo("m")});
    t->append({Value(123456.78), Value::memo("keep")});
    QFile before(path("f.dbf"));
    before.open(QIODevice::ReadOnly);
    const QByteArray bytes = before.readAll();
    before.close();
    // 123456.78 fills all nine places of the old field, while four places with two decimals hold
    // 9.99 at most, so the value cannot be converted.
    QCOMPARE(errorOf([&] { t->alterField("n", Field::numeric("n", 4, 2)); }), int(XbaseError::NumericOverflow));
    QCOMPARE(t->value(1, 0), Value(123456.78, 2));
    QFile after(path("f.dbf"));
    after.open(QIODevice::ReadOnly);
    QCOMPARE(after.readAll(), bytes);
    QVERIFY(!QFileInfo::exists(path("f.dbf.new~")));
    QVERIFY(!QFileInfo::exists(path("f.fpt.new~")));
    // errorOf() returns 0 when nothing is thrown, so this fails as well if an unknown field name
    // is silently accepted.
    QCOMPARE(errorOf([&] { t->dropField("nothere"); }), int(XbaseError::FieldNotFound));
}

void TstTableMaintenance::interruptedSwapFinishesAtNextOpen()
{
    // The state a process leaves when it dies after writing the journal of a PACK and renaming the
    // memo file, before renaming the table: the new table and the journal wait beside the table.
    {
        // The inner blocks close both tables before their files are renamed underneath them.
        auto t = Table::create(path("s"), Schema{Field::character("a", 3), Field::memo("m")});
        t->append({Value("old"), Value::memo("old memo")});
    }
    {
        auto fresh = Table::create(path("fresh"), Schema{Field::character("a", 3), Field::memo("m")});
        fresh->append({Value("new"), Value::memo("new memo")});
    }
    QVERIFY(QFile::rename(path("fresh.dbf"), path("s.dbf.new~")));
    // QFile::rename() does not replace an existing file, so the old memo file has to go first.
    QVERIFY(QFile::remove(path("s.fpt")));
    QVERIFY(QFile::rename(path("fresh.fpt"), path("s.fpt")));
    QFile journal(FileSwap::journalPath(path("s.dbf")));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // One step on each line, with file names relative to the table. The memo rename has already
    // happened, so its source is gone, and s.cdx never existed because no tag was added; finishing
    // the swap must get past both.
    journal.write("R\ts.dbf.new~\ts.dbf\nR\ts.fpt.new~\ts.fpt\nD\ts.cdx\n");
    journal.close();

    // Opening is what finishes the swap: "new" instead of "old" shows that the waiting table was
    // moved into place, and the memo shows that it matches the file renamed earlier.
    auto t = Table::open(path("s"));
    QCOMPARE(t->value(1, 0), Value("new"));
    QCOMPARE(t->value(1, 1), Value::memo("new memo"));
    QVERIFY(!journal.exists());
    QVERIFY(!QFileInfo::exists(path("s.dbf.new~")));
}

void TstTableMaintenance::tagsNeedExclusiveUseAndBoundKeys()
{
    {
        auto t = Table::create(path("x"), Schema{Field::character("a", 3)}, {}, withBinder());
        t->append({Value("a")});
        // addTag() takes the key function directly and stores the expression as text. After
        // reopening only the text is left, and testBinder cannot turn SUBSTR into a key.
        t->addTag("odd", "SUBSTR(a,2)", [](const Record &r) { return encodeKey(r.value(0)); });
    }
    {
        auto t = Table::open(path("x"), withBinder(OpenMode::Shared));
        QCOMPARE(errorOf([&] { t->addTag("a", fieldKeyBinder("a", t->schema(), "windows-1251")); }),
                 int(XbaseError::ExclusiveRequired));
        // A key this program cannot compute must not fall behind the rows: changes are refused,
        // reads and walks go on.
        QCOMPARE(t->tag("odd")->entryCount(), 1);
        QCOMPARE(errorOf([&] { t->append({Value("b")}); }), int(XbaseError::IndexDoesNotMatch));
        // The refused append must not leave a row behind without its index entry.
        QCOMPARE(t->recordCount(), 1);
    }
    auto t = Table::open(path("x"), withBinder());
    // Removing tags needs no keys, so it works even for one that cannot be computed. With the
    // index gone, nothing stands in the way of the append that failed above.
    t->removeAllTags();
    QVERIFY(!QFileInfo::exists(path("x.cdx")));
    QCOMPARE(t->append({Value("b")}), 2);
}

void TstTableMaintenance::emptyCopyKeepsCopiedKeys()
{
    // Numbering starts at 100, so the two rows get keys 100 and 101.
    auto source = Table::create(path("v21_"),
                                Schema{Field::autoincInteger("v21__01", 100), Field::character("v21__11", 10, true)});
    source->append({Value(), Value("first")});
    source->append({Value(), Value::null()});
    auto copy = createEmptyCopy(*source, path("s21"));
    // The copy has a plain integer in place of the automatic field; this is how 100 and 101 arrive
    // as they were instead of being numbered afresh.
    QVERIFY(!copy->schema().at(0).isAutoinc());
    QVERIFY(copy->schema().at(1).nullable);
    QCOMPARE(copy->recordCount(), 0);
    QCOMPARE(copyRowsByPosition(*source, *copy), 2);
    QCOMPARE(copy->read(1), source->read(1));
    QCOMPARE(copy->read(2), source->read(2));
    QCOMPARE(copy->value(2, 0), Value(101));
}

// Fields are matched by place only: a goes to p and b to q, converted to the type and width of the
// target, and c has no counterpart and is left out.
void TstTableMaintenance::copyByPositionIgnoresNames()
{
    auto from =
        Table::create(path("from"), Schema{Field::integer("a"), Field::character("b", 4), Field::numeric("c", 5, 2)});
    from->append({Value(7), Value("x"), Value(1.25)});
    from->append({Value(8), Value("gone"), Value(2.0)});
    from->setDeleted(2, true);
    auto to = Table::create(path("to"), Schema{Field::numeric("p", 4, 0), Field::character("q", 2)});
    // By default marked rows are skipped, so only record 1 is copied.
    QCOMPARE(copyRowsByPosition(*from, *to), 1);
    QCOMPARE(to->read(1), (Record{Value(7.0, 0), Value("x ")}));
    // With the last argument true, marked rows take part; the filter then drops the row with 7 and
    // lets the marked one with 8 through. It is added behind the earlier copy as record 2, its
    // text cut from "gone" to "go".
    QCOMPARE(copyRowsByPosition(
                 *from, *to, [](const Record &r) { return r.at(0).number() > 7; }, true),
             1);
    QCOMPARE(to->value(2, 1), Value("go"));
}

void TstTableMaintenance::bulkAppendCommitsAndIndexes()
{
    auto t =
        Table::create(path("bulk"), Schema{Field::autoincInteger("id"), Field::character("name", 20), Field::memo("m")},
                      {}, withBinder());
    t->append({Value(), Value("before")});
    // The tag exists before the bulk append starts, so the buffered rows have to reach both the
    // table and an index that already has an entry.
    t->addTag("name", "name", testBinder("name", t->schema(), "windows-1251"));
    {
        Table::BulkAppend bulk(*t);
        // Row i becomes record i + 2 and is named in falling order: record 2 is n19999 and record
        // 20001 is n00000. The index therefore receives its keys in reverse, and only every
        // thousandth row has a memo text.
        for (int i = 0; i < 20000; ++i)
            t->append({Value(), Value(QStringLiteral("n%1").arg(19999 - i, 5, 10, QLatin1Char('0'))),
                       Value::memo(i % 1000 ? "" : "memo")});
        // Checked before finish(): the count already includes rows that are still buffered.
        QCOMPARE(t->recordCount(), 20001);
        QCOMPARE(t->value(20001, 1).text().trimmed(), QStringLiteral("n00000")); // a buffered row reads too
        bulk.finish();
    }
    QCOMPARE(t->value(20001, 0), Value(20001));
    QCOMPARE(t->value(1002, 2), Value::memo("memo")); // i = 1000
    // Record 1001 comes from i = 999, which is no multiple of 1000, so its memo is empty.
    QCOMPARE(t->value(1001, 2), Value::memo(QString()));
    QCOMPARE(t->checkIndex(), QString());
    const QList<qint64> byName = walk(t->tag("name"));
    QCOMPARE(byName.size(), 20001);
    QCOMPARE(byName.mid(0, 2), (QList<qint64>{1, 20001})); // "before", then "n00000"
    QCOMPARE(byName.last(), 2);
    t.reset();
    const QByteArray out = python(QStringLiteral(R"(
import dbfread, sys
t = dbfread.DBF(sys.argv[1])
rows = list(t)
print(len(rows), rows[-1]['ID'], rows[-1]['NAME'])
)"),
                                  {path("bulk.dbf")});
    QCOMPARE(out.trimmed(), QByteArray("20001 20001 n00000"));
}

// The macro needs only the complete class, so test functions may still be defined below it.
QTEST_GUILESS_MAIN(TstTableMaintenance)
// An index that fails while a change is written (here: another writer died half way through its
// update) fails the change as a whole: no row without its entries, no number used up.
void TstTableMaintenance::damagedIndexRefusesTheChangeWhole_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("append") << "append";
    QTest::newRow("replace a value") << "value";
    QTest::newRow("delete") << "delete";
}

void TstTableMaintenance::damagedIndexRefusesTheChangeWhole()
{
    QFETCH(QString, change);
    auto t =
        Table::create(path("d"), Schema{Field::autoincInteger("id"), Field::character("name", 6)}, {}, withBinder());
    for (const char *name : {"pear", "apple", "fig"})
        t->append({Value(), Value(name)});
    t->addTag("name", "name", testBinder("name", t->schema(), "windows-1251"));
    // This tag gives the delete case an index to update: the name key does not change with the
    // deletion mark.
    t->addTag("live", "DELETED()", testBinder("DELETED()", t->schema(), "windows-1251"));
    t.reset();
    t = Table::open(path("d"), withBinder(OpenMode::Shared));
    // Read through a handle of its own while the table is open, before the index is touched, as
    // the state to compare with.
    const QByteArray before = [&] {
        QFile f(path("d.dbf"));
        return f.open(QIODevice::ReadOnly) ? f.read(f.size()) : QByteArray();
    }();
    {
        // One byte is changed behind the back of the open table, so the change attempted next
        // meets the damaged index.
        QFile cdx(path("d.cdx"));
        QVERIFY(cdx.open(QIODevice::ReadWrite));
        QVERIFY(cdx.seek(24));
        QCOMPARE(cdx.write(QByteArray("\1", 1)), 1);
    }
    // Which error is raised is left open; the test asks only that there is one and that nothing of
    // the change remains.
    const int error = errorOf([&] {
        if (change == "append")
            t->append({Value(), Value("kiwi")});
        else if (change == "value")
            t->setValue(2, 1, Value("banana"));
        else
            t->setDeleted(2, true);
    });
    QVERIFY(error != 0);
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->value(2, 1).text().trimmed(), QString("apple"));
    QVERIFY(!t->isDeleted(2));
    t.reset();
    // The rows read back as they were, by an outside reader too; the next number is the same.
    QFile after(path("d.dbf"));
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray bytes = after.readAll();
    // Only the former length is compared, so this check concerns the old header and rows and not
    // what may lie beyond their end.
    QCOMPARE(bytes.left(before.size()).mid(4), before.mid(4)); // the date of the change may differ
    QCOMPARE(python("import dbf,sys\nt=dbf.Table(sys.argv[1]);t.open()\nprint(len(t), [r.name.strip() for r in t])",
                    {path("d.dbf")}),
             QByteArray("3 ['pear', 'apple', 'fig']\n"));
    // Without the damaged index the table opens with no tags and takes the append. Key 4 follows
    // the three rows, so the refused append used up no number.
    QFile::remove(path("d.cdx"));
    t = Table::open(path("d"), withBinder());
    QCOMPARE(t->value(t->append({Value(), Value("kiwi")}), 0).number(), 4.0);
}

#include "tst_table_maintenance.moc"
