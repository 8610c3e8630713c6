/*
 * Runs work areas over a DBF table on disk, opened through the real tableOpener. init() writes the
 * table before each test, and the tests then let one or two sessions open it, so locks, shared
 * rows and index upkeep are exercised between separate openings of one file. The helper walk()
 * shows the visible records in the area's current order. The shared test is one long sequence in
 * which later results depend on earlier changes.
 */
#include "platform/xbase/eval/expr_binding.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/query.h"
#include "platform/xbase/session/table_opener.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/xbase/table_test_support.h"

using namespace remit;

namespace {

using test::errorOf;

// Deleted records are passed over. The walk leaves the area at its end, so a caller that needs a
// record has to seek or go to it afterwards.
QList<qint64> walk(WorkArea &a)
{
    QList<qint64> out;
    for (a.goTop(); !a.eof(); a.skip())
        out.append(a.recno());
    return out;
}

} // namespace

// Work areas over real table files, two sessions playing two workstations.
class TestSessionTable : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole run, as Qt Test uses a single test object. It is removed when
    // that object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<Paths> m_paths;

private slots:
    void init()
    {
        // Runs before each test function and creates the table again under the same name, so
        // changes made by one test do not reach the next. The local table goes away at the end of
        // init(), which leaves the file free for an exclusive open.
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("BASE"));
        m_paths = std::make_unique<Paths>(m_dir.path());
        // On disk in upper case, as an administrator may drop it in; tag "name" binds by field.
        auto table = Table::create(
            m_dir.filePath(QStringLiteral("BASE/V03.DBF")),
            Schema{Field::autoincInteger(QStringLiteral("kod")), Field::character(QStringLiteral("name"), 10),
                   Field::numeric(QStringLiteral("sum"), 10, 2), Field::memo(QStringLiteral("note"))});
        // Record numbers and automatic keys agree: 1 delta, 2 alpha, 3 charlie, 4 bravo. The names
        // are out of order so that a walk by tag differs from one by record.
        for (const auto &[name, sum] :
             QList<std::pair<const char *, double>>{{"delta", 4}, {"alpha", 1}, {"charlie", 3}, {"bravo", 2}})
            table->append(
                {Value(), Value(name), Value(sum), Value::memo(QStringLiteral("про ") + QString::fromLatin1(name))});
        table->addTag(QStringLiteral("name"), [](const Record &r) { return encodeKey(r.at(1)); });
    }

    // Stored tag keys are expression text; a session's opener must keep such tags in step on writes.
    void expressionTagsKeptInStep()
    {
        {
            auto table = Table::open(m_dir.filePath(QStringLiteral("BASE/V03.DBF")), TableOptions{});
            table->addTag(QStringLiteral("live"), QStringLiteral("DELETED()"),
                          expressionKeyBinder(QStringLiteral("DELETED()"), table->schema(), "windows-1251"));
            table->addTag(QStringLiteral("upname"), QStringLiteral("UPPER(name)"),
                          expressionKeyBinder(QStringLiteral("UPPER(name)"), table->schema(), "windows-1251"));
        }
        // The table object that added the tags is gone by now, so the opener has to rebuild both
        // key functions from the stored expression text.
        DataSession session(SessionSettings::window(), tableOpener(*m_paths));
        WorkArea &a = session.use(QStringLiteral("BASE\\v03.dbf"), QStringLiteral("v03"), UseMode::Shared);
        // Each step moves a key: the append adds a blank one, the replace turns it into ECHO in
        // upname, and the delete changes the DELETED() key in live. A tag missed on any of these
        // writes would no longer match the rows.
        a.appendBlank();
        a.replace(QStringLiteral("name"), Value(QStringLiteral("echo")));
        a.setOrder(QStringLiteral("upname"));
        QVERIFY(a.seek(Value(QStringLiteral("ECHO"))));
        a.deleteRecord();
        a.setOrder(QStringLiteral("live"));
        QCOMPARE(dynamic_cast<Table &>(a.source()).checkIndex(), QString());
    }

    void exclusiveByDefault()
    {
        DataSession first(SessionSettings::window(), tableOpener(*m_paths));
        DataSession second(SessionSettings::window(), tableOpener(*m_paths));
        // A refused open is expected below, and the short retry time keeps the test from waiting
        // long for it.
        second.settings().lockRetryMs = 100;
        WorkArea &mine = first.use(QStringLiteral("BASE\\v03.dbf"));
        QCOMPARE(mine.alias(), QStringLiteral("v03"));
        QVERIFY(static_cast<Table &>(mine.source()).isExclusive());
        // Asking for shared use does not help while the first session holds the file exclusively,
        // and the failed open leaves no area behind.
        QCOMPARE(errorOf([&] { second.use(QStringLiteral("BASE\\v03.dbf"), {}, UseMode::Shared); }),
                 int(XbaseError::FileInUseByAnother));
        QVERIFY(!second.isUsed(QStringLiteral("v03")));
        first.close(QStringLiteral("v03"));
        first.settings().lockRetryMs = 100;
        second.use(QStringLiteral("BASE\\v03.dbf"), {}, UseMode::Shared);
        // The other way round: a shared holder blocks an exclusive open. The name has no extension
        // and a different case, yet it leads to the same file.
        QCOMPARE(errorOf([&] { first.use(QStringLiteral("base\\V03")); }), int(XbaseError::FileInUseByAnother));
    }

    void twoWorkstationsShareRows()
    {
        DataSession a(SessionSettings::window(), tableOpener(*m_paths));
        DataSession b(SessionSettings::window(), tableOpener(*m_paths));
        b.settings().lockRetryMs = 100;
        WorkArea &here = a.use(QStringLiteral("BASE\\v03.dbf"), {}, UseMode::Shared);
        WorkArea &there = b.use(QStringLiteral("BASE\\v03.dbf"), {}, UseMode::Shared);

        here.setOrder(QStringLiteral("NAME"));
        QCOMPARE(walk(here), (QList<qint64>{2, 4, 3, 1}));
        // Outside a join a seek accepts the start of a key: "char" stops on charlie, record 3.
        QVERIFY(here.seek(Value("char")));
        QCOMPARE(here.value(QStringLiteral("kod")), Value(3));
        QCOMPARE(here.value(QStringLiteral("note")).text(), QStringLiteral("про charlie"));
        QVERIFY(here.lockRecord());
        here.replace(QStringLiteral("name"), Value("echo"));
        // A lock on the record stops the other session from locking it but not from reading it,
        // and the read already shows the new name, padded to the field's 10 characters.
        there.go(3);
        QVERIFY(!there.lockRecord()); // held by the other workstation
        QCOMPARE(there.value(QStringLiteral("name")).text(), QStringLiteral("echo      "));
        here.unlock();

        // A row the other workstation adds: a physical walk finds it past the last known row, and
        // the index it kept in step puts it into the ordered walk.
        there.goBottom();
        here.setOrder(QString());
        // Stands on record 4, the last one this session knows, before the other session appends.
        here.goBottom();
        const qint64 added = there.append({Value(), Value("aaa"), Value(9.5)});
        QCOMPARE(added, 5);
        QCOMPARE(there.value(QStringLiteral("kod")), Value(5)); // the automatic key, read right after
        here.skip();
        QCOMPARE(here.recno(), 5);
        here.setOrder(QStringLiteral("name"));
        // By name: aaa 5, alpha 2, bravo 4, delta 1, echo 3. Record 3 moved to the end when
        // charlie became echo.
        QCOMPARE(walk(here), (QList<qint64>{5, 2, 4, 1, 3}));

        there.go(4);
        there.deleteRecord();
        QCOMPARE(walk(here), (QList<qint64>{5, 2, 1, 3}));
        QVERIFY(!here.seek(Value("bravo")));
        QVERIFY(here.eof());
        there.recall();
        QVERIFY(here.seek(Value("bravo")));

        // Only alpha with 1 fails the condition: 4 + 3 + 2 + 9.5 = 18.5 over four rows. Record 4
        // counts again because it was recalled.
        auto totals = Query(&a)
                          .from(here)
                          .where([](const QueryRow &r) { return r.value(QStringLiteral("sum")).number() > 1; })
                          .count(QStringLiteral("n"))
                          .sum(QStringLiteral("sum"), QStringLiteral("total"))
                          .into(QStringLiteral("t"));
        QCOMPARE(totals->value(1, 0).number(), 4.0);
        QCOMPARE(totals->value(1, 1).number(), 18.5);
        QCOMPARE(here.recno(), 4); // the query left the pointer where it was
    }
};

// Table files and locks work without a window system, so a guiless main will do.
QTEST_GUILESS_MAIN(TestSessionTable)
#include "tst_session_table.moc"
