/*
 * Checks how `resizable` lays controls out again when their window changes size, and how
 * `adjustWindow` does the same for a real widget tree. A test gives `Init` the starting size,
 * calls `AdjustControls` at that size to record a row per control, then calls it again at a new
 * size to place the controls from those rows. Lock values and mode decide whether a control keeps
 * its distance to the window's right and bottom edges or its share of the window. Items are passed
 * by pointer and changed in place, so results are read back from the items.
 */
#include "ui/window/resizable.h"
#include "ui/window/resizable_walk.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace remit;

namespace {

ResizeItem anchored(QRect g, int pos, int size)
{
    ResizeItem item;
    item.geometry = g;
    item.lockPos = pos;
    item.lockSize = size;
    return item;
}

// Leaves both lock values at their defaults. The scaled rows of `placing_data` depend on that:
// such an item keeps its share of the window, not its distance to an edge.
ResizeItem plain(QRect g, ResizeItem::Kind kind = ResizeItem::Kind::Other, bool inContainer = false)
{
    ResizeItem item;
    item.geometry = g;
    item.kind = kind;
    item.inContainer = inContainer;
    return item;
}

// Records at `from`, then places at `to`; returns the placed edges.
QRect placed(ResizeItem item, QSize from, QSize to, bool resizeMode = true)
{
    resizable r;
    r.Resize_mode = resizeMode;
    r.Init(from);
    // The list points at the by-value parameter, so the caller's item is untouched and the result
    // has to be returned.
    QList<ResizeItem *> controls{&item};
    // This call has to come first: it fills the rows that the next call computes from.
    r.AdjustControls(from, controls);
    r.AdjustControls(to, controls);
    return item.geometry;
}

} // namespace

class TestResizable : public QObject {
    Q_OBJECT

private slots:
    // `which` selects a case in `placing()`, so a new row needs either an existing case or a new
    // one there.
    void placing_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QRect>("expected");
        const QSize wider(500, 300);
        // anchored, from a 400 x 300 window
        QTest::newRow("pos 1 moves with the right edge") << 0 << wider << QRect(150, 20, 100, 30);
        // The recorded gap is 400 - 100 = 300, so at width 500 the control becomes 500 - 300 = 200
        // wide.
        QTest::newRow("size 1 widens") << 1 << wider << QRect(50, 20, 200, 30);
        QTest::newRow("0 and 0 stay") << 2 << wider << QRect(50, 20, 100, 30);
        // The top edge was 300 - 20 = 280 above the window's bottom, and 350 - 280 = 70.
        QTest::newRow("pos 2 follows the bottom") << 3 << QSize(400, 350) << QRect(50, 70, 100, 30);
        // Value 3 acts on both axes: left 450 - 350 = 100, top 340 - 280 = 60, width 450 - 300 =
        // 150, height 340 - 270 = 70.
        QTest::newRow("3 and 3 move and grow") << 4 << QSize(450, 340) << QRect(100, 60, 150, 70);
        // The sums give 100 - 300 = -200 and 50 - 270 = -220, and both are raised to 0.
        QTest::newRow("shrunk below record: no negative size") << 5 << QSize(100, 50) << QRect(50, 20, 0, 0);
        QTest::newRow("minimum width holds") << 6 << QSize(100, 300) << QRect(50, 20, 80, 30);
        QTest::newRow("other lock values keep place and size") << 7 << wider << QRect(50, 20, 100, 30);
        // scaled
        QTest::newRow("quarter stays a quarter") << 8 << QSize(800, 600) << QRect(200, 40, 200, 60);
        // The height would scale to 30 / 300 * 30 = 3 and is raised to 19, while the top still
        // scales to 2.
        QTest::newRow("grid never below 19") << 9 << QSize(400, 30) << QRect(50, 2, 100, 19);
        QTest::newRow("text box keeps its height") << 10 << QSize(800, 600) << QRect(100, 40, 200, 30);
        QTest::newRow("text box in a container scales in height") << 11 << QSize(800, 600) << QRect(100, 40, 200, 60);
        // Being in a container lifts both special height rules: here the 3 stands, and in the row
        // above the text box doubles from 30 to 60.
        QTest::newRow("grid in a container has no minimum") << 12 << QSize(400, 30) << QRect(50, 2, 100, 3);
        QTest::newRow("totals grid left alone") << 13 << QSize(800, 600) << QRect(50, 20, 100, 30);
    }
    void placing()
    {
        QFETCH(int, which);
        QFETCH(QSize, to);
        QFETCH(QRect, expected);
        const QRect g(50, 20, 100, 30);
        const QSize from(400, 300);
        ResizeItem item;
        switch (which) {
        case 0: item = anchored(g, 1, 0); break;
        case 1: item = anchored(g, 0, 1); break;
        case 2: item = anchored(g, 0, 0); break;
        case 3: item = anchored(g, 2, 0); break;
        case 4: item = anchored(g, 3, 3); break;
        case 5: item = anchored(g, 0, 3); break;
        case 6:
            item = anchored(g, 0, 1);
            item.minWidth = 80;
            break;
        case 7: item = anchored(g, 9, 7); break;
        case 8: item = plain(QRect(100, 20, 100, 30)); break;
        case 9: item = plain(g, ResizeItem::Kind::Grid); break;
        case 10: item = plain(g, ResizeItem::Kind::KeepsHeight); break;
        case 11: item = plain(g, ResizeItem::Kind::KeepsHeight, true); break;
        case 12: item = plain(g, ResizeItem::Kind::Grid, true); break;
        case 13: item = plain(g, ResizeItem::Kind::TotalsGrid); break;
        }
        QCOMPARE(placed(item, from, to), expected);
    }

    // With `Resize_mode` false the locks are ignored. Anchoring would give left 800 - 300 = 500,
    // but the result is 100 / 400 * 800 = 200.
    void proportionalModeScalesAnchoredControls()
    {
        QCOMPARE(placed(anchored(QRect(100, 30, 100, 30), 1, 1), QSize(400, 300), QSize(800, 600), false),
                 QRect(200, 60, 200, 60));
    }

    void switchedOffChangesNothing()
    {
        resizable r;
        // Set before `Init` and the recording call, so no rows are stored either.
        r.IsResize = false;
        r.Init({400, 300});
        ResizeItem item = anchored(QRect(50, 20, 100, 30), 1, 1);
        r.AdjustControls({400, 300}, {&item});
        r.AdjustControls({900, 900}, {&item});
        QCOMPARE(item.geometry, QRect(50, 20, 100, 30));
        QVERIFY(r.aControlStats.isEmpty());
    }

    void recordRowsAndRecordingAfresh()
    {
        resizable r;
        r.Init({400, 300});
        ResizeItem a = anchored(QRect(40, 30, 120, 60), 0, 0);
        a.fontSize = 9;
        r.AdjustControls({400, 300}, {&a});
        QCOMPARE(r.aControlStats.size(), 1);
        const resizable::Row row = r.aControlStats.first();
        // Distances come first: 300 - 30, 400 - 40, 300 - 60, 400 - 120. The font size follows,
        // then the shares 30 / 300, 40 / 400, 60 / 300 and 120 / 400.
        const resizable::Row expected{270, 360, 240, 280, 9, 0.1, 0.1, 0.2, 0.3};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(row[i], expected[i]);
        QVERIFY(!r.InitialResize);

        // A control met beyond the recorded rows stays where it is, without an error.
        ResizeItem b = anchored(QRect(1, 2, 3, 4), 1, 1);
        r.AdjustControls({500, 400}, {&a, &b});
        QCOMPARE(b.geometry, QRect(1, 2, 3, 4));

        // Recording afresh makes the present size the base.
        r.AdjustControls({500, 400}, {&a, &b}, true);
        QCOMPARE(r.aControlStats.size(), 2);
        QCOMPARE(r.InitialFormWidth, 500.0);
        // The base is now 500 wide, so 20 more pixels turn left 1 into 21 and width 3 into 23.
        // Value 1 is horizontal, so top and height stay.
        r.AdjustControls({520, 400}, {&a, &b});
        QCOMPARE(b.geometry, QRect(21, 2, 23, 4));
    }

    void fontFollowsTheWindowAbove128()
    {
        resizable r;
        r.Init({400, 300});
        // 128 is added on top of an ordinary lock size: the 1 still widens the control by 100, and
        // the 128 makes the font scale too.
        ResizeItem item = anchored(QRect(0, 0, 100, 30), 0, 128 + 1);
        item.fontSize = 10;
        r.AdjustControls({400, 300}, {&item});
        r.AdjustControls({500, 600}, {&item});
        QCOMPARE(item.geometry.width(), 200);
        // The font follows the height: 10 * 600 / 300 = 20. The width ratio, 500 / 400, would have
        // given 12.5.
        QCOMPARE(item.fontSize, 20);
    }

    void walksRealWidgets()
    {
        QWidget form;
        form.resize(400, 300);
        auto *grid = new QTableView(&form);
        grid->setGeometry(10, 10, 380, 200);
        grid->setProperty("lock_pos", 0);
        grid->setProperty("lock_size", 3);
        auto *ok = new QPushButton("OK", &form);
        ok->setGeometry(300, 250, 90, 30);
        ok->setProperty("lock_pos", 3);
        ok->setProperty("lock_size", 0);
        auto *frame = new QFrame(&form);
        frame->setGeometry(0, 220, 200, 60);
        auto *edit = new QLineEdit(frame);
        edit->setGeometry(10, 10, 100, 20);
        // A group a layout places is its layout's business.
        auto *laidOut = new QWidget(&form);
        laidOut->setGeometry(210, 220, 80, 60);
        auto *layout = new QVBoxLayout(laidOut);
        // Created without a parent; `addWidget` reparents it to `laidOut`, so the form owns it in
        // the end.
        auto *managed = new QPushButton("x");
        layout->addWidget(managed);

        ResizableWidgets walk(&form);
        // `managed` is left out, and so are the child widgets a `QTableView` creates for itself,
        // such as its headers and viewport.
        QCOMPARE(walk.items().size(), 5); // grid, button, frame, its text box, the laid-out group

        resizable r;
        r.Init(form.size());
        // Records the rows, so it must run before the form is resized.
        adjustWindow(r, &form);
        form.resize(500, 400);
        adjustWindow(r, &form);
        QCOMPARE(grid->geometry(), QRect(10, 10, 480, 300));
        QCOMPARE(ok->geometry(), QRect(400, 350, 90, 30));
        QCOMPARE(frame->geometry().width(), 250);
        // Without lock properties the box scales by 500 / 400 across and 400 / 300 down, then
        // rounds: 12.5 to 13, 13.3 to 13 and 26.7 to 27.
        QCOMPARE(edit->geometry(), QRect(13, 13, 125, 27)); // inside a container: scaled in height too
    }
};

// The widgets above need the application object this macro creates. The `.moc` include has to
// follow because the `Q_OBJECT` class is defined in a source file.
QTEST_MAIN(TestResizable)
#include "tst_resizable.moc"
