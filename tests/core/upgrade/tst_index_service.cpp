// The index test at login and the rebuild from the index definitions of v16.

#include "core/upgrade/index_service.h"

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/xbase_error.h"
#include "tst_table_upgrade_fixture.h"

#include <QTest>

using namespace remit;
using namespace remit::test;

namespace {

// A small base: v16 defines five tags, three for v01 and one each for v03 and v04, with the rows
// of v01 scattered between the others. The constructor ends in a quiet db_index, so a case starts
// from indexes the service itself has built and then damages, marks or blocks them.
struct Base : UpgradeBase {
    Base()
    {
        // In a v16 row, v16__02 names the table, v16__03 the tag and v16__04 the key expression.
        // For v01 the tags "loc" and "gone" differ from their expressions, so a mix-up of the two
        // columns would show.
        createWith(QStringLiteral("v16"), SchemaCatalog::schema(QStringLiteral("v16")),
                   {{{"v16__02", "v01"}, {"v16__03", "v01__02"}, {"v16__04", "v01__02"}},
                    {{"v16__02", "v03"}, {"v16__03", "v03__02"}, {"v16__04", "v03__02"}},
                    {{"v16__02", "v01"}, {"v16__03", "loc"}, {"v16__04", "UPPER(v01__06)"}},
                    {{"v16__02", "v04"}, {"v16__03", "v04__02"}, {"v16__04", "v04__02"}},
                    {{"v16__02", "v01"}, {"v16__03", "gone"}, {"v16__04", "DELETED()"}}});
        // The codes are stored out of order, and the towns sort differently from the codes, so a
        // walk by either tag differs from the record order and from the other tag.
        create(QStringLiteral("v01"),
               {{{"v01__02", "220002"}, {"v01__06", "минск"}},
                {{"v01__02", "220001"}, {"v01__06", "Брест"}},
                {{"v01__02", "220003"}, {"v01__06", "гродно"}}});
        create(QStringLiteral("v03"), {{{"v03__02", "200"}}, {{"v03__02", "100"}}});
        create(QStringLiteral("v04"));
        db_index(service(), true);
    }
    // The context holds a pointer to the prompter and a callback that captures this fixture, so it
    // may be used only while the fixture lives.
    IndexServiceContext service()
    {
        IndexServiceContext c;
        c.programDir = dir.path();
        c.prompter = &prompter;
        c.errMessage = [this](const QString &text) { warnings << text; };
        return c;
    }
    QString cdx(const QString &table) const { return file(table + QStringLiteral(".cdx")); }
    QStringList tags(const QString &table) const { return open(table)->tagNames(); }
    QString expression(const QString &table, const QString &tag) const
    {
        std::unique_ptr<IndexFile> index = IndexFile::open(cdx(table));
        return index ? index->tagInfo(tag).expression : QString();
    }
    // Gives v03's only tag another key than v16 names; a rebuild puts v16's key back.
    void markV03() const
    {
        std::unique_ptr<Table> v03 = open(QStringLiteral("v03"), OpenMode::Exclusive);
        // The stated expression and the key binder both use v03__03, so the index agrees with its
        // records and is sound in itself; it merely differs from v16. The exclusive handle closes
        // on return, before the service needs the table.
        v03->addTag(QStringLiteral("v03__02"), QStringLiteral("v03__03"),
                    fieldKeyBinder(QStringLiteral("v03__03"), v03->schema(), "windows-1251"));
    }
    // Tells something only after markV03, because the constructor's own rebuild already leaves
    // v16's key in place.
    bool v03Rebuilt() const { return expression(QStringLiteral("v03"), QStringLiteral("v03__02")) == u"v03__02"; }
    QByteArray bytesOf(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void restore(const QString &path, const QByteArray &bytes) const
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

// The walk order of a tag: the postal codes of v01 in that order.
QStringList walk(Table &table, const QString &tag)
{
    QStringList codes;
    Order *order = table.tag(tag);
    // Goes through the tag's positions and looks each record up by number, so the result shows the
    // index order and not the order in the table.
    for (OrderPosition p = order->first(); !p.atEnd(); p = order->next(p))
        codes << table.value(p.recno, table.schema().indexOf(QStringLiteral("v01__02"))).text().trimmed();
    return codes;
}

} // namespace

// All cases but the first mark v03 and later ask whether the mark is still there. That tells a
// rebuild from an index left alone, which a look at the tag names could not do.
class TestIndexService : public QObject {
    Q_OBJECT

private slots:
    void rebuildMakesTheTagsOfV16();
    void soundIndexesLeftAlone();
    void unsoundIndexRebuildsAll_data();
    void unsoundIndexRebuildsAll();
    void tableHeldElsewherePassesUntested();
    void menuRebuildReports_data();
    void menuRebuildReports();
    void keyThatCannotBeEvaluated();
};

void TestIndexService::rebuildMakesTheTagsOfV16()
{
    Base b;
    // The tags come in the order of v01's rows in v16, with the rows of v03 and v04 between them
    // skipped.
    QCOMPARE(b.tags(QStringLiteral("v01")), (QStringList{"v01__02", "loc", "gone"}));
    // v04 has no records, yet its tag has to be made.
    QCOMPARE(b.tags(QStringLiteral("v04")), QStringList{"v04__02"});
    std::unique_ptr<Table> v01 = b.open(QStringLiteral("v01"));
    QCOMPARE(walk(*v01, QStringLiteral("v01__02")), (QStringList{"220001", "220002", "220003"}));
    // By upper-case town: БРЕСТ 220001, ГРОДНО 220003, МИНСК 220002.
    QCOMPARE(walk(*v01, QStringLiteral("loc")), (QStringList{"220001", "220003", "220002"}));
    QCOMPARE(b.expression(QStringLiteral("v01"), QStringLiteral("loc")), QStringLiteral("UPPER(v01__06)"));
}

void TestIndexService::soundIndexesLeftAlone()
{
    Base b;
    b.markV03();
    QVERIFY(check_index(b.service()));
    // v03's key differs from the one in v16 and still passes: a differing expression alone is no
    // reason to rebuild.
    QVERIFY(!b.v03Rebuilt());
    QVERIFY(b.warnings.isEmpty());
    QVERIFY(b.prompter.shown().isEmpty());
}

void TestIndexService::unsoundIndexRebuildsAll_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("index file deleted") << "deleted";
    QTest::newRow("one tag fewer") << "tag removed";
    QTest::newRow("first tag misses records") << "fewer";
    QTest::newRow("first tag holds too many") << "more";
    QTest::newRow("index file not ours") << "garbage";
    QTest::newRow("index file cut short") << "cut";
    QTest::newRow("writer died in an update") << "updating";
}

void TestIndexService::unsoundIndexRebuildsAll()
{
    QFETCH(QString, damage);
    Base b;
    b.markV03();
    const QString v01 = b.cdx(QStringLiteral("v01"));
    if (damage == u"deleted") {
        QFile::remove(v01);
    } else if (damage == u"tag removed") {
        b.open(QStringLiteral("v01"), OpenMode::Exclusive)->removeTag(QStringLiteral("gone"));
    } else if (damage == u"fewer") {
        // Rows another program appended without the index.
        const QByteArray index = b.bytesOf(v01);
        // The table handle is a temporary that closes at the end of this statement, so the old
        // index goes back under a closed table: four records, three keys.
        UpgradeBase::add(*b.open(QStringLiteral("v01")), {{"v01__02", "220004"}});
        b.restore(v01, index);
    } else if (damage == u"more") {
        const QByteArray index = b.bytesOf(v01);
        std::unique_ptr<Table> t = b.open(QStringLiteral("v01"), OpenMode::Exclusive);
        t->setDeleted(3, true);
        t->pack();
        // The table must be closed before its index file is overwritten. Packing left two records,
        // while the restored index still has three keys.
        t.reset();
        b.restore(v01, index);
    } else if (damage == u"cut") {
        QVERIFY(QFile::resize(v01, QFileInfo(v01).size() - 4096));
    } else if (damage == u"updating") {
        QByteArray index = b.bytesOf(v01);
        index[24] = 1; // the mark an update sets before its first page and clears with the header
        b.restore(v01, index);
    } else {
        b.restore(v01, QByteArray(4096, 'x'));
    }

    QVERIFY(check_index(b.service()));
    // v01 fails, and every table of v16 is rebuilt quietly, v03 (sound, tested earlier) included.
    QVERIFY(b.v03Rebuilt());
    QCOMPARE(b.tags(QStringLiteral("v01")), (QStringList{"v01__02", "loc", "gone"}));
    QVERIFY(b.open(QStringLiteral("v01"))->checkIndex().isEmpty());
    QVERIFY(b.warnings.isEmpty());
    QVERIFY(b.prompter.shown().isEmpty());
}

void TestIndexService::tableHeldElsewherePassesUntested()
{
    Base b;
    b.markV03();
    QFile::remove(b.cdx(QStringLiteral("v04")));
    // v04 has lost its index and would fail the test if it were examined. Since this handle keeps
    // it in use, the check passes it over and no rebuild follows.
    std::unique_ptr<Table> other = b.open(QStringLiteral("v04"));
    QVERIFY(check_index(b.service()));
    QVERIFY(!b.v03Rebuilt());
    QVERIFY(b.warnings.isEmpty());
}

void TestIndexService::menuRebuildReports_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::newRow("from the menu") << false;
    QTest::newRow("quiet") << true;
}

void TestIndexService::menuRebuildReports()
{
    QFETCH(bool, quiet);
    Base b;
    b.markV03();
    // Keeps v03 from being opened exclusively, so db_index has to skip it and go on with the other
    // tables.
    std::unique_ptr<Table> other = b.open(QStringLiteral("v03"));
    db_index(b.service(), quiet);
    other.reset();
    QVERIFY(!b.v03Rebuilt());
    // A quiet run skips the table in use just the same, but gives neither the warning nor the
    // closing message.
    if (quiet) {
        QVERIFY(b.warnings.isEmpty());
        QVERIFY(b.prompter.shown().isEmpty());
        return;
    }
    QCOMPARE(b.warnings, QStringList{QStringLiteral("Невозможно открыть v03.dbf для переиндексации!")});
    QCOMPARE(b.prompter.messages(), QStringList{QStringLiteral("Операция выполнена!")});
    QCOMPARE(b.prompter.shown().last().caption, QStringLiteral("Переиндексация"));
}

void TestIndexService::keyThatCannotBeEvaluated()
{
    Base b;
    b.markV03();
    {
        std::unique_ptr<Table> v16 = b.open(QStringLiteral("v16"));
        // Adds a fourth tag for v01 whose key names a field the table lacks. The block closes v16
        // before db_index reads it.
        UpgradeBase::add(*v16, {{"v16__02", "v01"}, {"v16__03", "bad"}, {"v16__04", "no_such_field + 1"}});
    }
    const QByteArray before = b.bytesOf(b.cdx(QStringLiteral("v01")));
    bool thrown = false;
    try {
        db_index(b.service(), true);
    } catch (const std::exception &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // The failed table keeps its old index byte for byte, and its failure does not stop v03 from
    // being rebuilt.
    QCOMPARE(b.bytesOf(b.cdx(QStringLiteral("v01"))), before);
    QVERIFY(b.v03Rebuilt());
}

QTEST_GUILESS_MAIN(TestIndexService)
#include "tst_index_service.moc"
