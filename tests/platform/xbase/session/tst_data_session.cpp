/*
 * Drives DataSession over small in-memory cursors: opening sources in numbered work areas, finding
 * them by alias, moving the selection and closing them. Each test builds its own session, so area
 * numbers start from 1 again. SelectGuard is checked as a scope that puts the selection back, and
 * the opener callback is replaced by a lambda that records its calls instead of touching files.
 * The last tests cover cursors that take over an alias and two areas that share one row source.
 */
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QTest>

#include "platform/xbase/table_test_support.h"

using namespace remit;

namespace {

// Column n holds the record number, so a value read back also tells which record it came from. The
// count lets a test tell two such cursors apart.
std::shared_ptr<Cursor> rows(const QString &name, int count = 2)
{
    auto c = Cursor::create(name, Schema{Field::numeric(QStringLiteral("n"), 5)});
    for (int i = 1; i <= count; ++i)
        c->append({Value(i)});
    return c;
}

using test::errorOf;

} // namespace

class TestDataSession : public QObject {
    Q_OBJECT
private slots:
    void aliasesIgnoreCase()
    {
        DataSession s;
        WorkArea &v03 = s.use(rows(QStringLiteral("v03")));
        QCOMPARE(v03.alias(), QStringLiteral("v03"));
        QCOMPARE(&s.area(QStringLiteral("V03")), &v03);
        // find also takes an alias with blanks around it.
        QCOMPARE(s.find(QStringLiteral(" v03 ")), &v03);
        QCOMPARE(errorOf([&] { s.use(rows(QStringLiteral("x")), QStringLiteral("V03")); }),
                 int(XbaseError::AliasInUse));
        QCOMPARE(errorOf([&] { s.area(QStringLiteral("v04")); }), int(XbaseError::AliasNotFound));
        QCOMPARE(errorOf([&] { s.select(QStringLiteral("v04")); }), int(XbaseError::AliasNotFound));
        s.close(QStringLiteral("V03"));
        QVERIFY(!s.isUsed(QStringLiteral("v03")));
        s.close(QStringLiteral("v03")); // closing a closed alias does nothing
    }

    void areasAndSelection()
    {
        // Area 1 is selected from the start though nothing is open in it, which is why current()
        // throws here.
        DataSession s;
        QCOMPARE(s.selectedNumber(), 1);
        QCOMPARE(errorOf([&] { s.current(); }), int(XbaseError::NoTableOpen));
        WorkArea &a = s.use(rows(QStringLiteral("a")));
        WorkArea &b = s.use(rows(QStringLiteral("b")), {}, false);
        QCOMPARE(a.number(), 1);
        QCOMPARE(b.number(), 2);
        QCOMPARE(&s.current(), &a); // opened without selecting
        // Areas 1 and 2 are taken, so this opens in 3 and selects it, unlike the open of b above.
        s.use(rows(QStringLiteral("c")));
        QCOMPARE(s.selected()->alias(), QStringLiteral("c"));
        s.close(QStringLiteral("a"));
        QCOMPARE(s.use(rows(QStringLiteral("d"))).number(), 1); // the lowest free area
        // Aliases come in area order, not in the order of opening: d was opened last but sits in
        // area 1.
        QCOMPARE(s.aliases(), (QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("c")}));
        // Zero asks for a free area. With 1 to 3 in use that is 4, and it stays empty, so
        // selected() gives null.
        s.select(0);
        QCOMPARE(s.selectedNumber(), 4);
        QVERIFY(!s.selected());
        s.closeAll();
        QVERIFY(s.aliases().isEmpty());
    }

    void selectGuardRestores()
    {
        DataSession s;
        s.use(rows(QStringLiteral("a")));
        s.use(rows(QStringLiteral("b")));
        s.select(QStringLiteral("a"));
        {
            SelectGuard guard(s);
            s.select(QStringLiteral("b"));
            // This opens a third area and selects it, so the guard has to undo a new selection and
            // not just the switch to b.
            s.use(rows(QStringLiteral("tmp")));
            QCOMPARE(s.current().alias(), QStringLiteral("tmp"));
        }
        QCOMPARE(s.current().alias(), QStringLiteral("a"));
        try {
            SelectGuard guard(s);
            s.select(QStringLiteral("b"));
            throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("failed"));
        } catch (const XbaseError &) {}
        QCOMPARE(s.current().alias(), QStringLiteral("a")); // also when the operation fails
        {
            // The saved area closed meanwhile: its number is selected again, empty.
            SelectGuard guard(s);
            s.close(QStringLiteral("a"));
            s.select(QStringLiteral("b"));
        }
        // Area a was opened first and so had number 1. The guard cannot go back to its alias, only
        // to that number.
        QCOMPARE(s.selectedNumber(), 1);
        QVERIFY(!s.selected());
    }

    void openerFollowsTheDefaultMode()
    {
        // Keeps the path and the exclusive flag of each open, so the tests below can see both the
        // mode chosen and whether the opener ran.
        QList<std::pair<QString, bool>> calls;
        DataSession s(SessionSettings::window(), [&](const QString &path, bool exclusive, const SessionSettings &) {
            calls.append({path, exclusive});
            return rows(QStringLiteral("t"));
        });
        // The alias comes from the file name without folder and extension, in the case it was
        // written.
        QCOMPARE(s.use(QStringLiteral("BASE\\V03.DBF")).alias(), QStringLiteral("V03"));
        s.use(QStringLiteral("/x/base/v04.dbf"), {}, UseMode::Shared);
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].second); // no mode named: exclusive
        QVERIFY(!calls[1].second);
        QVERIFY(s.isUsed(QStringLiteral("v04")));
        // A refused alias never opens (or holds) the file.
        QCOMPARE(errorOf([&] { s.use(QStringLiteral("BASE\\v03.dbf")); }), int(XbaseError::AliasInUse));
        QCOMPARE(calls.size(), 2);
        // The default is read at each open, so a change in the middle of a session counts from the
        // next use.
        s.settings().exclusiveByDefault = false;
        s.use(QStringLiteral("v05"));
        QVERIFY(!calls[2].second);

        DataSession bare;
        QCOMPARE(errorOf([&] { bare.use(QStringLiteral("v03.dbf")); }), int(XbaseError::FileNotFound));
    }

    void cursorsReplaceTheirAlias()
    {
        DataSession s;
        s.use(rows(QStringLiteral("a")));
        WorkArea &list = s.createCursor(
            QStringLiteral("ListX"),
            Schema{Field::autoincInteger(QStringLiteral("id")), Field::character(QStringLiteral("name"), 5)});
        QCOMPARE(list.number(), 2);
        // Run-time cursors accept nulls in every column but the automatic number.
        QVERIFY(list.schema().at(1).nullable);
        QVERIFY(!list.schema().at(0).nullable);
        // The 0 given for the automatic column is replaced by the next number, 1; name is not
        // listed and stays null.
        list.insert({QStringLiteral("id")}, {Value(0)});
        QVERIFY(list.value(1).isNull());
        QCOMPARE(list.value(0), Value(1));

        WorkArea &again = s.openCursor(rows(QStringLiteral("other"), 3), QStringLiteral("listx"));
        QCOMPARE(again.number(), 2); // in the place of the cursor it replaced
        QCOMPARE(again.recordCount(), 3);
        QCOMPARE(s.aliases().size(), 2);
    }

    void secondViewOnOneCursor()
    {
        DataSession s;
        WorkArea &a = s.use(rows(QStringLiteral("a"), 3));
        WorkArea &b = s.useAgain(QStringLiteral("A"), QStringLiteral("b"));
        QCOMPARE(&b.source(), &a.source());
        // Each view has its own record pointer: b goes to record 3 while a stays on 1. The rows
        // are shared, so the 30 written through b is read through a.
        b.goBottom();
        QCOMPARE(a.recno(), 1);
        b.replace(0, Value(30));
        a.go(3);
        QCOMPARE(a.value(0).number(), 30.0);
        s.close(QStringLiteral("a"));
        QCOMPARE(b.recordCount(), 3); // the rows live while a view holds them
    }
};

// The test class is declared in a source file, so the moc output has to be included below; without
// it the class has no meta-object to link against.
QTEST_GUILESS_MAIN(TestDataSession)
#include "tst_data_session.moc"
