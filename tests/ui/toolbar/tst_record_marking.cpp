/*
 * Checks the rules behind the list toolbar without showing a window: marking rows in a cursor,
 * moving between rows, and working out which buttons are enabled. Each test builds its own session
 * and a small list cursor, places the record pointer, makes the call and compares the marks, the
 * final record number and the callbacks that ran. Marks are compared as a string with one digit
 * per row, and record numbers start at 1. The save check and the refresh are passed in as lambdas,
 * which lets the tests count or veto them.
 */
#include "ui/cursor_fixture.h"
#include "ui/toolbar/list_navigation.h"
#include "ui/toolbar/select_records.h"
#include "ui/toolbar/toolbar_rules.h"

#include <QTest>

using namespace remit;
using remit::test::makeListCursor;
using remit::test::marksOf;

class TestRecordMarking : public QObject {
    Q_OBJECT
private slots:
    // The before and after columns hold the marks of five rows. "at" is the record the cursor
    // stands on when the call is made, and "endsAt" the one it must be left on.
    void selRecModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("endsAt");
        QTest::newRow("1 toggles the current row") << 1 << 3 << "00000"
                                                   << "00100" << 3;
        // A mark of 2 counts as marked, so toggling gives 0 and not 1.
        QTest::newRow("1 clears a 2") << 1 << 3 << "00200"
                                      << "00000" << 3;
        QTest::newRow("2 marks all") << 2 << 3 << "01000"
                                     << "11111" << 3;
        QTest::newRow("3 unmarks all") << 3 << 2 << "11211"
                                       << "00000" << 2;
        // Each digit flips on its own, and both 1 and 2 become 0: 10120 turns into 01001.
        QTest::newRow("4 inverts all") << 4 << 2 << "10120"
                                       << "01001" << 2;
        // The mark is set on row 3 before the move, so the cursor ends on row 2 with row 3 marked.
        // On the first or last row the toggle still happens and the move does not.
        QTest::newRow("5 toggles and moves up") << 5 << 3 << "00000"
                                                << "00100" << 2;
        QTest::newRow("5 on the first row stays") << 5 << 1 << "00000"
                                                  << "10000" << 1;
        QTest::newRow("6 toggles and moves down") << 6 << 3 << "00100"
                                                  << "00000" << 4;
        QTest::newRow("6 on the last row stays") << 6 << 5 << "00000"
                                                 << "00001" << 5;
        // From row 3 the range is rows 1 to 3, and the cursor is left on row 1, the far end of the
        // range. Mode 8 mirrors this towards the last row.
        QTest::newRow("7 marks up to here, ends on the first") << 7 << 3 << "00000"
                                                               << "11100" << 1;
        QTest::newRow("7 on the first row marks only it") << 7 << 1 << "00000"
                                                          << "10000" << 1;
        // The range modes set marks and do not toggle them: row 2 is marked beforehand and stays
        // so.
        QTest::newRow("7 never clears") << 7 << 3 << "01000"
                                        << "11100" << 1;
        QTest::newRow("8 marks from here, ends on the last") << 8 << 3 << "10000"
                                                             << "10111" << 5;
        QTest::newRow("8 on the last row marks only it") << 8 << 5 << "00000"
                                                         << "00001" << 5;
        QTest::newRow("unknown mode changes nothing") << 9 << 3 << "01000"
                                                      << "01000" << 3;
    }
    // Even the unknown mode 9 has to return true and refresh, although it changes no mark.
    void selRecModes()
    {
        QFETCH(int, mode);
        QFETCH(int, at);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, endsAt);
        DataSession session;
        WorkArea &area = makeListCursor(session, 5, before);
        area.go(at);
        int refreshes = 0;
        select_records SRec(&session, [&] { ++refreshes; });
        QVERIFY(SRec.SelRec(QStringLiteral("Flag_Sel"), mode, QStringLiteral("ListTest")));
        QCOMPARE(marksOf(area), after);
        QCOMPARE(area.recno(), qint64(endsAt));
        // One refresh for the whole call, however many rows were marked.
        QCOMPARE(refreshes, 1);
    }

    // "Up to here" follows the visible order and not the record numbers. Sorted by descending id
    // with row 4 filtered out, the cursor shows 5, 3, 2, 1, so mode 7 from row 3 marks 5 and 3 and
    // ends on 5.
    void selRecFollowsOrderAndFilter()
    {
        DataSession session;
        WorkArea &area = makeListCursor(session, 5);
        area.setOrder(QStringLiteral("id"), WorkArea::Direction::Descending);
        area.setFilter([](const WorkArea &a) { return int(a.value(0).number()) != 4; });
        area.go(3);
        select_records SRec(&session);
        // From the first row of the order (5), skipping the filtered row 4, up to row 3.
        QVERIFY(SRec.SelRec(QStringLiteral("flag_sel"), 7));
        QCOMPARE(marksOf(area), QStringLiteral("00101"));
        QCOMPARE(area.recno(), qint64(5));
        // Marking all also passes over the hidden row, so its digit stays 0: 11101.
        QVERIFY(SRec.SelRec(QStringLiteral("Flag_Sel"), 2));
        QCOMPARE(marksOf(area), QStringLiteral("11101"));
    }

    // The predicate limits which rows are marked. Of ids 1 to 4 it accepts the even ones, which
    // gives 0101 even though mode 2 marks everything.
    void selRecBlockLimitsTheRows()
    {
        DataSession session;
        WorkArea &area = makeListCursor(session, 4);
        select_records SRec(&session);
        QVERIFY(SRec.SelRec(QStringLiteral("Flag_Sel"), 2, {},
                            [](const WorkArea &a) { return int(a.value(0).number()) % 2 == 0; }));
        QCOMPARE(marksOf(area), QStringLiteral("0101"));
    }

    // The limit can also be given as expression text. A text that is empty, cannot be parsed or
    // does not give a logical value counts as no limit, so all five rows are marked and the call
    // still succeeds.
    void selRecBlockAsExpression_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("after");
        QTest::newRow("logical expression") << "MOD(id, 2) = 1"
                                            << "10101";
        QTest::newRow("not logical: no limit") << "id * 2"
                                               << "11111";
        QTest::newRow("not an expression: no limit") << "id +* 2"
                                                     << "11111";
        QTest::newRow("empty: no limit") << ""
                                         << "11111";
    }
    void selRecBlockAsExpression()
    {
        QFETCH(QString, block);
        QFETCH(QString, after);
        DataSession session;
        WorkArea &area = makeListCursor(session, 5);
        select_records SRec(&session);
        QVERIFY(SRec.SelRec(QStringLiteral("Flag_Sel"), 2, QStringLiteral("ListTest"), block));
        QCOMPARE(marksOf(area), after);
    }

    // Each row is a reason to refuse: a field that is not a mark field, a missing field name or
    // cursor, or a cursor standing past its last row. The last one counts even for mode 2, which
    // does not depend on the current row.
    void selRecRefusesWithoutMarking_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("atEnd");
        QTest::newRow("text field") << "name"
                                    << "ListTest" << false;
        QTest::newRow("no field name") << ""
                                       << "ListTest" << false;
        QTest::newRow("unknown field") << "nope"
                                       << "ListTest" << false;
        QTest::newRow("cursor at its end") << "Flag_Sel"
                                           << "ListTest" << true;
        QTest::newRow("cursor not open") << "Flag_Sel"
                                         << "Missing" << false;
    }
    // A refusal must return false, leave the marks alone and skip the refresh, so the caller's
    // grid is not redrawn for nothing.
    void selRecRefusesWithoutMarking()
    {
        QFETCH(QString, field);
        QFETCH(QString, alias);
        QFETCH(bool, atEnd);
        DataSession session;
        WorkArea &area = makeListCursor(session, 3);
        // Three steps from the first of three rows lead past the last one. The eof() check after
        // it confirms that the starting state is the intended one.
        if (atEnd)
            area.skip(3);
        QCOMPARE(area.eof(), atEnd);
        bool refreshed = false;
        select_records SRec(&session, [&] { refreshed = true; });
        QVERIFY(!SRec.SelRec(field, 2, alias));
        QCOMPARE(marksOf(area), QStringLiteral("000"));
        QVERIFY(!refreshed);
    }

    // The newly created cursor is the selected one, while the marking goes to ListTest by its
    // alias, written here in lower case.
    void selRecKeepsTheSelectedCursor()
    {
        DataSession session;
        WorkArea &area = makeListCursor(session, 3);
        session.createCursor(QStringLiteral("Other"), Schema{Field::numeric(QStringLiteral("x"), 1)});
        // The comparison runs inside the refresh callback, so the selection must be restored
        // before the refresh and not just by the time SelRec() returns.
        select_records SRec(&session, [&] { QCOMPARE(session.selected()->alias(), QStringLiteral("Other")); });
        QVERIFY(SRec.SelRec(QStringLiteral("Flag_Sel"), 1, QStringLiteral("listtest")));
        QCOMPARE(session.selected()->alias(), QStringLiteral("Other"));
        QCOMPARE(marksOf(area), QStringLiteral("100"));
    }

    // The same code means different things for different moves. FILE_BOF from "first" says the
    // move was made, while from "prior" it says the cursor was already on the first row; FILE_EOF
    // works likewise for "last" and "next". At the end the record number is one past the row
    // count: 4 for three rows, 1 for an empty cursor.
    void navigationCodes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("at"); // 0: at the end
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("endsAt"); // record number afterwards
        QTest::addColumn<bool>("askedToSave");
        QTest::newRow("first from the middle") << 3 << 2 << "first" << int(FILE_BOF) << 1 << true;
        QTest::newRow("first on the first") << 3 << 1 << "first" << int(FILE_CANCEL) << 1 << true;
        QTest::newRow("first on an empty cursor") << 0 << 0 << "first" << int(FILE_CANCEL) << 1 << true;
        QTest::newRow("last from the middle") << 3 << 2 << "last" << int(FILE_EOF) << 3 << true;
        QTest::newRow("last on the last") << 3 << 3 << "last" << int(FILE_CANCEL) << 3 << true;
        QTest::newRow("next from the middle") << 3 << 2 << "next" << int(FILE_OK) << 3 << true;
        QTest::newRow("next on the last stays") << 3 << 3 << "next" << int(FILE_EOF) << 3 << true;
        // With no row under the cursor, "next" and "prior" return before asking to save, whereas
        // "first" and "last" ask even on an empty cursor.
        QTest::newRow("next at the end, no save check") << 3 << 0 << "next" << int(FILE_EOF) << 4 << false;
        QTest::newRow("next on an empty cursor") << 0 << 0 << "next" << int(FILE_EOF) << 1 << false;
        QTest::newRow("prior from the middle") << 3 << 2 << "prior" << int(FILE_OK) << 1 << true;
        QTest::newRow("prior on the first stays") << 3 << 1 << "prior" << int(FILE_BOF) << 1 << true;
        QTest::newRow("prior on an empty cursor, no save check") << 0 << 0 << "prior" << int(FILE_BOF) << 1 << false;
    }
    void navigationCodes()
    {
        QFETCH(int, rows);
        QFETCH(int, at);
        QFETCH(QString, move);
        QFETCH(int, code);
        QFETCH(int, endsAt);
        QFETCH(bool, askedToSave);
        DataSession session;
        WorkArea &area = makeListCursor(session, rows);
        // A position of 0 means past the end: skipping as many rows as there are takes the cursor
        // from the first row to beyond the last. An empty cursor is there already.
        if (at > 0)
            area.go(at);
        else if (rows > 0)
            area.skip(rows);
        bool asked = false;
        int refreshed = 0;
        ListMoves moves;
        // Returns true so that the move goes ahead; the flag records whether the question was
        // asked.
        moves.saveCheck = [&] {
            asked = true;
            return true;
        };
        moves.refresh = [&] { ++refreshed; };
        NavCode got = FILE_CANCEL;
        if (move == u"first")
            got = moves.first(&area);
        else if (move == u"last")
            got = moves.last(&area);
        else if (move == u"next")
            got = moves.next(&area);
        else
            got = moves.prior(&area);
        QCOMPARE(int(got), code);
        QCOMPARE(area.recno(), qint64(endsAt));
        QCOMPARE(asked, askedToSave);
        // A refresh is expected just when the row changed. "next" from row 2 of 3 gives FILE_OK
        // and one refresh; "next" on row 3 gives FILE_EOF and none, though "last" from row 2 gives
        // FILE_EOF and one.
        QCOMPARE(refreshed,
                 (code == FILE_OK || (code == FILE_BOF && move == u"first") || (code == FILE_EOF && move == u"last"))
                     ? 1
                     : 0);
    }

    // From the middle of three rows all four moves are possible, so it is the veto alone that can
    // produce FILE_CANCEL. The record number must still be 2 after all of them.
    void cancelledSaveCheckStopsTheMove()
    {
        DataSession session;
        WorkArea &area = makeListCursor(session, 3);
        area.go(2);
        ListMoves moves;
        moves.saveCheck = [] { return false; };
        QCOMPARE(moves.first(&area), FILE_CANCEL);
        QCOMPARE(moves.next(&area), FILE_CANCEL);
        QCOMPARE(moves.prior(&area), FILE_CANCEL);
        QCOMPARE(moves.last(&area), FILE_CANCEL);
        QCOMPARE(area.recno(), qint64(2));
    }

    // In the navigation column a letter stands for an enabled button and a dash for a disabled
    // one. A single row has nowhere to go but can be edited; past the end both navigation and
    // editing are off, even though rows exist.
    void toolbarEnabling_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("at");             // 0: at the end
        QTest::addColumn<QString>("navigation"); // First Prior Next Last
        QTest::addColumn<bool>("edit");
        QTest::newRow("empty cursor") << 0 << 0 << "----" << false;
        QTest::newRow("one row") << 1 << 1 << "----" << true;
        QTest::newRow("on the first row") << 3 << 1 << "--NL" << true;
        QTest::newRow("in the middle") << 3 << 2 << "FPNL" << true;
        QTest::newRow("on the last row") << 3 << 3 << "FP--" << true;
        QTest::newRow("past the end") << 3 << 0 << "----" << false;
    }
    void toolbarEnabling()
    {
        QFETCH(int, rows);
        QFETCH(int, at);
        QFETCH(QString, navigation);
        QFETCH(bool, edit);
        DataSession session;
        WorkArea &area = makeListCursor(session, rows);
        if (at > 0)
            area.go(at);
        else if (rows > 0)
            area.skip(rows);
        // Working out the cursor's place must not leave it on another record, so the number is
        // compared again at the end.
        const qint64 before = area.recno();
        ToolbarFlags flags;
        // Editing is off unless this flag is set, and without it the edit column would be false in
        // all the rows.
        flags.lAllowEd = true;
        const ToolbarEnabled on = toolbarEnabled(flags, cursorPlace(&area, &area));
        QString got;
        got += on[cmdFirst] ? u'F' : u'-';
        got += on[cmdPrior] ? u'P' : u'-';
        got += on[cmdNext] ? u'N' : u'-';
        got += on[cmdLast] ? u'L' : u'-';
        QCOMPARE(got, navigation);
        QCOMPARE(on[cmdEdit], edit);
        QCOMPARE(area.recno(), before);
    }

    // Uses a default CursorPlace, so the results depend on the flags and not on a list. Delete and
    // print are enabled by their flags alone, with no current row given.
    void toolbarFlagsEnableTheirButtons()
    {
        ToolbarFlags flags;
        flags.lAllowNew = false;
        flags.lAllowReload = false;
        flags.Closable = false;
        flags.lAllowDelete = true;
        flags.PrintEnabled = true;
        const ToolbarEnabled on = toolbarEnabled(flags, CursorPlace{});
        QVERIFY(!on[cmdNew] && !on[cmdReLoad] && !on[cmdClose] && !on[cmdNewCopy] && !on[cmdSave]);
        QVERIFY(on[cmdDel] && on[CmdPrint]);
        QVERIFY(!on[cmdEdit]); // lAllowEd is false
        // There must be one specification for each button, and the list is indexed by the button's
        // number, so a new button has to be added at the matching place in both.
        QCOMPARE(toolButtonSpecs().size(), qsizetype(ToolButtonCount));
        QCOMPARE(toolButtonSpecs()[cmdReLoad].toolTip, QStringLiteral("Перечитать с сервера  (Ctrl + R)"));
    }
};

// The .moc include has to follow the class, because the generated code refers to its full
// definition.
QTEST_MAIN(TestRecordMarking)
#include "tst_record_marking.moc"
