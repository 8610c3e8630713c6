/*
 * Checks lavit_check, which tells whether the confirmed-lists table is free of lists that are paid
 * but not passed, and SetDSession, which sets up a window's data session. The tables are built in
 * memory and reach the session either through a replaced opener or by being opened beforehand.
 * Besides the answer, the tests check that the session is left as it was found: open tables,
 * record position and selected area.
 */
#include "core/app/lavit_check.h"
#include "core/app/set_dsession.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

using namespace remit;

namespace {

using Rows = QList<std::tuple<int, int, bool>>;

// A confirmed-lists table holding rows of (state, stamp, deleted).
std::shared_ptr<Cursor> listsTable(const Rows &rows)
{
    // Field positions are looked up in the full schema but used on a table made from the one
    // without autoincrement. This works as long as withoutAutoinc keeps the order of the fields.
    const Schema schema = SchemaCatalog::schema(QStringLiteral("v20"));
    auto table = Cursor::create(QStringLiteral("v20"), SchemaCatalog::withoutAutoinc(schema));
    const int state = schema.indexOf(QStringLiteral("v20__99"));
    const int stamp = schema.indexOf(QStringLiteral("v20__15"));
    for (const auto &[s, p, deleted] : rows) {
        // An empty record is added first and its two fields are filled afterwards; the other
        // fields are of no interest to the check.
        const qint64 recno = table->append({});
        table->setValue(recno, state, Value(s));
        table->setValue(recno, stamp, Value(p));
        table->setDeleted(recno, deleted);
    }
    return table;
}

} // namespace

class TestLavitCheck : public QObject {
    Q_OBJECT

private slots:
    // A list holds things up when its state is 1, its stamp is 0 and its row is not deleted.
    // Changing one of the three, as in the rows {1, 17}, {2, 0} and the deleted one, makes the
    // result true.
    void pendingLists_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("clear");
        QTest::newRow("no lists") << Rows{} << true;
        QTest::newRow("paid, not passed") << Rows{{1, 0, false}} << false;
        QTest::newRow("paid and passed") << Rows{{1, 17, false}} << true;
        QTest::newRow("annulled, not passed") << Rows{{2, 0, false}} << true;
        QTest::newRow("deleted row is invisible") << Rows{{1, 0, true}} << true;
        // The pending row is last, so the search must not stop at the first two.
        QTest::newRow("one among many") << Rows{{1, 3, false}, {2, 0, false}, {1, 0, false}} << false;
    }
    void pendingLists()
    {
        QFETCH(Rows, rows);
        QFETCH(bool, clear);
        DataSession session;
        QString openedPath;
        // Starts as true so that the check below passes only if the opener was really called, and
        // with shared access.
        bool openedExclusive = true;
        // Stands in for the disk: whatever path is asked for, the row's table is returned, and the
        // request is noted for the checks.
        session.setOpener(
            [&](const QString &path, bool exclusive, const SessionSettings &) -> std::shared_ptr<RecordSource> {
                openedPath = path;
                openedExclusive = exclusive;
                return listsTable(rows);
            });
        // A second cursor is selected before the call, so the test can see whether the selection
        // comes back.
        session.createCursor(QStringLiteral("ListPer"), Schema{Field::integer(QStringLiteral("a"))});
        QCOMPARE(lavit_check(session, QStringLiteral("Base\\")), clear);
        QCOMPARE(openedPath, QStringLiteral("Base\\v20.dbf"));
        QVERIFY(!openedExclusive);
        // Opened for the call, closed after it; the selected area is the caller's.
        QVERIFY(!session.isUsed(QStringLiteral("v20")));
        QCOMPARE(session.current().alias(), QStringLiteral("ListPer"));
    }

    // When the table is already open, in this case under an alias in other letters, it is used in
    // place: the opener is not called and the table stays open.
    void usesTheOpenTableAndLeavesItAsItWas()
    {
        DataSession session;
        bool opened = false;
        session.setOpener([&](const QString &, bool, const SessionSettings &) -> std::shared_ptr<RecordSource> {
            opened = true;
            return {};
        });
        WorkArea &v20 = session.use(listsTable({{1, 5, false}, {1, 0, false}, {1, 9, false}}), QStringLiteral("V20"));
        session.createCursor(QStringLiteral("other"), Schema{Field::integer(QStringLiteral("a"))});
        // The pending list is record 2, so the search has to move the record pointer. Finding it
        // on 3 afterwards shows that it was put back.
        v20.go(3);
        QVERIFY(!lavit_check(session, QStringLiteral("Base\\")));
        QVERIFY(!opened);
        QVERIFY(session.isUsed(QStringLiteral("v20")));
        QCOMPARE(v20.recno(), qint64(3));
        QCOMPARE(session.current().alias(), QStringLiteral("other"));
    }

    // An error from the opener passes through to the caller instead of being taken as "no pending
    // lists". No alias is left behind in the session.
    void tableThatCannotBeOpenedIsAnError()
    {
        DataSession session;
        session.setOpener([](const QString &path, bool, const SessionSettings &) -> std::shared_ptr<RecordSource> {
            throw XbaseError(XbaseError::FileNotFound, QStringLiteral("File '%1' does not exist.").arg(path));
        });
        QVERIFY_THROWS_EXCEPTION(XbaseError, lavit_check(session, QStringLiteral("Base\\")));
        QVERIFY(session.aliases().isEmpty());
    }

    void windowSessionSettings()
    {
        DataSession session(SessionSettings::mainSession());
        // Turned on first, so that finding it off below is the work of SetDSession and not a
        // starting value.
        session.settings().exact = true;
        QVERIFY(SetDSession(session));
        QCOMPARE(session.settings().decimals, 6);
        QCOMPARE(session.settings().memoWidth, 80);
        QVERIFY(!session.settings().exact);
        QVERIFY(session.settings().deletedHidden);
        QVERIFY(session.settings().exclusiveByDefault);
        // In milliseconds, so a lock is retried for 10 seconds.
        QCOMPARE(session.settings().lockRetryMs, 10000);
        QCOMPARE(session.settings().dateFormat, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(session.settings().separator, QChar(u'`'));
    }
};

QTEST_GUILESS_MAIN(TestLavitCheck)
#include "tst_lavit_check.moc"
