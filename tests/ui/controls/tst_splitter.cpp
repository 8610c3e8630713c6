/*
 * Checks the splitter from its range arithmetic up to real windows whose bar is moved by calls or
 * by synthetic mouse events. The window tests build and show a dialog, call Init, move the bar,
 * then compare the position with the pane geometry, the move hook and the saved profile. Settings
 * that Init depends on, such as IsNeedRestorePos, are set before it. The vertical-bar windows keep
 * their profile in one temporary directory that outlives each test, so tests that depend on a
 * stored position first delete the ini file.
 */
#include "platform/os/ini_file.h"
#include "ui/controls/splitter.h"
#include "ui/window/formdialiog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace remit;

namespace {

// A window of the table above the splitter: a caption and a vertical bar between two panes.
struct SplitWindow {
    // The caption and the splitter's object name together form the key under which the position is
    // stored. The default caption has blanks around it, so the tests also show that these don't
    // reach the key.
    explicit SplitWindow(const QString &profileDir, int width = 800,
                         const QString &caption = QStringLiteral("  Справочник валют "))
        : dialog(std::make_unique<formdialiog>(UiContext{}))
    {
        dialog->setCaption(caption);
        auto *layout = new QVBoxLayout(dialog->body());
        layout->setContentsMargins(0, 0, 0, 0);
        split = new split_v;
        split->setObjectName(QStringLiteral("Split_v1"));
        split->setProfileDir(profileDir);
        left = new QLabel(QStringLiteral("валюты"));
        right = new QLabel(QStringLiteral("курсы"));
        // A QLabel otherwise asks for at least the width of its text, and QSplitter would stop the
        // bar there instead of at the range under test.
        left->setMinimumWidth(1);
        right->setMinimumWidth(1);
        split->setPanes(left, right);
        layout->addWidget(split);
        dialog->show();
        dialog->resize(width, 300);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The layout may hand out the new width only after some events have run. Waiting for it
        // matters because the tests read positions and ranges derived from this width straight
        // away.
        QTRY_COMPARE(split->width(), dialog->body()->width());
    }

    // Owns the whole window. The splitter becomes a child of the dialog's body through the layout,
    // so the raw pointer below is valid only while the dialog lives.
    std::unique_ptr<formdialiog> dialog;
    split_v *split = nullptr;
    QLabel *left = nullptr;
    QLabel *right = nullptr;
};

// Delivers one event synchronously, so its effect can be checked on the next line without running
// the event loop. The x is local to the target and y is fixed at 5. Following Qt's convention,
// callers pass NoButton as the button of a move and leave the released button out of the held
// ones.
void mouse(QWidget *target, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF local(x, 5);
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Presses the bar `grab` pixels into it, moves the pointer by each of `moves`, releases at the last.
void drag(splitter *split, const QList<int> &moves, Qt::MouseButton button = Qt::LeftButton, int grab = 1)
{
    // QSplitter keeps a handle in front of each pane and hides the first, so index 1 is the bar
    // between the two panes.
    QSplitterHandle *bar = split->handle(1);
    mouse(bar, QEvent::MouseButtonPress, grab, button, button);
    // Starting at the grab point makes an empty move list a plain press and release on the same
    // spot.
    int at = grab;
    for (int dx : moves) {
        // Each entry is an offset from the grab point, not from the previous entry: -30 followed
        // by -60 is expected to end at -60, not -90.
        at = grab + dx;
        mouse(bar, QEvent::MouseMove, at, Qt::NoButton, button);
    }
    mouse(bar, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

} // namespace

class TestSplitter : public QObject {
    Q_OBJECT
private slots:
    void rangeKeepsWholePixels_data()
    {
        QTest::addColumn<double>("assigned");
        QTest::addColumn<int>("stored");
        QTest::newRow("150.7") << 150.7 << 150;
        // The fraction is dropped towards zero; rounding down would give -21.
        QTest::newRow("-20.5") << -20.5 << -20;
        QTest::newRow("whole") << 300.0 << 300;
    }
    void rangeKeepsWholePixels()
    {
        QFETCH(double, assigned);
        QFETCH(int, stored);
        SplitterRange range;
        range.RangeMin_Assign(assigned);
        range.RangeMax_Assign(assigned);
        QCOMPARE(*range.RangeMin, stored);
        QCOMPARE(*range.RangeMax, stored);
    }

    void rangeDefaultsAndLimits()
    {
        SplitterRange range;
        range.applyDefaults(799);
        // 20 % of 799 is 159.8 and 80 % is 639.2.
        QCOMPARE(*range.RangeMin, 159); // 20 % and 80 %, cut to whole pixels
        QCOMPARE(*range.RangeMax, 639);
        // Both ends belong to the range.
        QVERIFY(range.accepts(159) && range.accepts(639) && !range.accepts(158) && !range.accepts(640));
        range.RangeMin_Assign(5);
        // The first argument is the bar size: two bars of 6 make 12, which overrides the lower
        // RangeMin of 5.
        QCOMPARE(range.dragLimits(6, 799).lowest, 12); // never nearer than two bars to the edge
        // The edge limit is 700 - 12 = 688 here, so RangeMax is the tighter one. At 600 it is 588
        // and takes over from 639.
        QCOMPARE(range.dragLimits(6, 700).highest, 639);
        QCOMPARE(range.dragLimits(6, 600).highest, 588);
        range.RangeMin_Assign(500);
        range.RangeMax_Assign(400);
        // With the lowest position at 500 and the highest at 400 there is nowhere for the bar to
        // go.
        QVERIFY(!range.dragLimits(6, 799).valid());
        // A set range is kept by applyDefaults.
        range.applyDefaults(2000);
        // The default for 2000 would have been 400.
        QCOMPARE(*range.RangeMin, 500);
    }

    void storedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("number") << "312" << 312;
        QTest::newRow("blanks") << " 312 " << 312;
        // Missing and unreadable text both parse to 0, so the result can't tell them from a stored
        // zero.
        QTest::newRow("missing") << "" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("negative") << "-40" << -40;
    }
    void storedText()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QCOMPARE(split_position::parse(text), position);
        // Only the outer blanks of the caption are cut; the double blank inside it stays part of
        // the key.
        QCOMPARE(split_position::key(QStringLiteral("  Справочник  тарифов "), QStringLiteral("Split_v1")),
                 QStringLiteral("Справочник  тарифов_Split_v1"));
    }

    void movePaneChecksItsRange_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("moves");
        // Offsets from RangeMin (negative) or RangeMax (positive, from 1000 up), or a text.
        QTest::newRow("RangeMin exactly") << QVariant(0) << true;
        QTest::newRow("RangeMax exactly") << QVariant(1000) << true;
        QTest::newRow("inside") << QVariant(100) << true;
        QTest::newRow("below") << QVariant(-1) << false;
        QTest::newRow("above") << QVariant(1001) << false;
        QTest::newRow("not a number") << QVariant(QStringLiteral("300")) << false;
    }
    void movePaneChecksItsRange()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, moves);
        SplitWindow w(m_dir.path());
        w.split->Init();
        int hooked = 0;
        w.split->AfterMoveSplitter = [&] { ++hooked; };
        const int before = w.split->position();
        const int offset = argument.toInt();
        // The range depends on the real window width, so rows hold offsets: 1001 becomes RangeMax
        // + 1, -1 becomes RangeMin - 1 and 100 becomes RangeMin + 100.
        const int target = offset >= 1000 ? *w.split->RangeMax() + offset - 1000 : *w.split->RangeMin() + offset;
        // The text row passes "300" as a string, which must be refused even though it reads as a
        // number. The target computed above is not used for it.
        const Value arg = argument.typeId() == QMetaType::Int ? Value(target) : Value(argument.toString());
        w.split->MovePane(arg);
        const int expected = moves ? target : before;
        QCOMPARE(w.split->position(), expected);
        QCOMPARE(w.left->width(), expected);
        QCOMPARE(w.right->x(), expected + w.split->barSize());
        // The panes and the bar must fill the splitter exactly, with no gap or overlap.
        QCOMPARE(w.left->width() + w.split->barSize() + w.right->width(), w.split->width());
        // A refused position leaves the bar in place and doesn't call the hook.
        QCOMPARE(hooked, moves ? 1 : 0);
        if (moves)
            QCOMPARE(w.split->DeltaMove, expected - before);
    }

    void dragIsHeldInsideItsRange_data()
    {
        QTest::addColumn<QList<int>>("moves");
        // Either an end of the range or a signed offset from the starting position.
        QTest::addColumn<QString>("end");
        QTest::newRow("far left") << QList<int>{-50, -400, -2000} << "min";
        QTest::newRow("far right") << QList<int>{100, 2000} << "max";
        QTest::newRow("within") << QList<int>{-30, -60} << "-60";
        QTest::newRow("no move") << QList<int>{} << "0";
    }
    void dragIsHeldInsideItsRange()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QString, end);
        SplitWindow w(m_dir.path());
        w.split->Init();
        int hooked = 0;
        w.split->AfterMoveSplitter = [&] { ++hooked; };
        const int start = w.split->position();
        const int leftBefore = w.left->width();
        drag(w.split, moves);
        int expected = start;
        if (end == u"min")
            expected = *w.split->RangeMin();
        else if (end == u"max")
            expected = *w.split->RangeMax();
        else
            expected = start + end.toInt();
        QCOMPARE(w.split->position(), expected);
        QCOMPARE(w.left->width(), leftBefore + (expected - start));
        QCOMPARE(w.right->x(), expected + w.split->barSize());
        QCOMPARE(w.split->DeltaMove, expected - start);
        // The hook runs once per completed drag, however many moves it had, and also when the
        // pointer never moved.
        QCOMPARE(hooked, 1);
        QVERIFY(!w.split->isDragging());
    }

    void pressesThatDoNothing()
    {
        SplitWindow w(m_dir.path());
        w.split->Init();
        int hooked = 0;
        w.split->AfterMoveSplitter = [&] { ++hooked; };
        const int start = w.split->position();
        // Another button.
        drag(w.split, {-100}, Qt::RightButton);
        QCOMPARE(w.split->position(), start);
        // A range that leaves no room: no drag at all.
        w.split->RangeMin_Assign(500);
        w.split->RangeMax_Assign(400);
        drag(w.split, {-100});
        QCOMPARE(w.split->position(), start);
        // Covers both attempts above: neither the wrong button nor the impossible range reaches
        // the hook.
        QCOMPARE(hooked, 0);
        QVERIFY(!w.split->isDragging());
    }

    void poolIsHiddenDuringADragOnly()
    {
        SplitWindow w(m_dir.path());
        w.split->Init();
        auto *note = new QLabel(QStringLiteral("note"), w.dialog->body());
        note->setObjectName(QStringLiteral("edtNote"));
        note->show();
        auto *hidden = new QLabel(QStringLiteral("hidden"), w.dialog->body());
        hidden->hide();
        w.split->ItemToHide(note);
        w.split->ItemToHide(QStringLiteral("edtNote")); // the same control by name
        w.split->ItemToHide(hidden);
        w.split->ItemToHide(QStringLiteral("noSuchControl"));
        // Of the four calls, the repeat by name and the unknown name add nothing.
        QCOMPARE(w.split->nItemsToHide(), 2);
        bool hiddenWhileDragging = false;
        QSplitterHandle *bar = w.split->handle(1);
        mouse(bar, QEvent::MouseButtonPress, 1, Qt::LeftButton, Qt::LeftButton);
        // The press alone hides the pool; no movement is needed. isHidden reports the control's
        // own state, whatever its parents' visibility.
        hiddenWhileDragging = note->isHidden() && hidden->isHidden();
        mouse(bar, QEvent::MouseButtonRelease, 1, Qt::LeftButton, Qt::NoButton);
        QVERIFY(hiddenWhileDragging);
        QVERIFY(!note->isHidden());
        // A control that was hidden before the drag must not be revealed by the release.
        QVERIFY(hidden->isHidden());
    }

    void positionIsKeptPerWindow()
    {
        const QString ini = m_dir.filePath(QStringLiteral("USER.INI"));
        // Earlier tests share the directory and may have left a position under the same key.
        QFile::remove(ini);
        {
            SplitWindow w(m_dir.path());
            w.split->IsNeedRestorePos = true;
            w.split->Init();
            QCOMPARE(w.split->positionKey(), QStringLiteral("Справочник валют_Split_v1"));
            const int design = w.split->position();
            w.split->Destroy(); // never moved: written all the same
            QCOMPARE(IniFile::read(ini, QStringLiteral("SplitPosition"), QStringLiteral("Справочник валют_Split_v1")),
                     QString::number(design));
        }
        {
            // Dragged to the low end of its range, the bar comes back there.
            SplitWindow w(m_dir.path());
            w.split->IsNeedRestorePos = true;
            w.split->Init();
            drag(w.split, {-2000});
            QCOMPARE(w.split->position(), *w.split->RangeMin());
        } // the destructor saves a window that did not call Destroy
        {
            SplitWindow w(m_dir.path());
            w.split->IsNeedRestorePos = true;
            w.split->Init();
            // Only the ini file links this window to the previous one, so a match proves both the
            // save and the restore.
            QCOMPARE(w.split->position(), *w.split->RangeMin());
        }
    }

    void storedPositionsThatAreIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        // RangeMax defaults to 80 % of the width, at most 640 in this 800-pixel window, so 700
        // can't be accepted.
        QTest::newRow("outside the range") << "700"; // a wider window saved it
        QTest::newRow("zero") << "0";
        QTest::newRow("text") << "left";
        QTest::newRow("absent") << "";
    }
    void storedPositionsThatAreIgnored()
    {
        QFETCH(QString, stored);
        const QString ini = m_dir.filePath(QStringLiteral("USER.INI"));
        QFile::remove(ini);
        // For the "absent" row nothing is written, so the entry is missing rather than present and
        // empty.
        if (!stored.isEmpty())
            IniFile::write(ini, QStringLiteral("SplitPosition"), QStringLiteral("Справочник валют_Split_v1"), stored);
        SplitWindow w(m_dir.path());
        // Taken before Init, because Init is the step that would apply a stored position.
        const int design = w.split->position();
        w.split->IsNeedRestorePos = true;
        w.split->Init();
        QCOMPARE(w.split->position(), design);
    }

    void horizontalBarWorksOnTheOtherAxis()
    {
        formdialiog dialog{UiContext{}};
        auto *layout = new QVBoxLayout(dialog.body());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *split = new split_h;
        auto *top = new QLabel(QStringLiteral("top"));
        auto *bottom = new QLabel(QStringLiteral("bottom"));
        top->setMinimumHeight(1);
        bottom->setMinimumHeight(1);
        split->setPanes(top, bottom);
        layout->addWidget(split);
        dialog.show();
        dialog.resize(300, 500);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(split->height(), dialog.body()->height());
        split->Init();
        QCOMPARE(split->MousePointer, 7);
        QCOMPARE(split->lock_size, 1);
        // The default range follows the height here, cut to whole pixels as for the width.
        QCOMPARE(*split->RangeMax(), int(split->height() * 0.8));
        QSplitterHandle *bar = split->handle(1);
        // The events are built by hand because the mouse helper varies only x, while this bar
        // reacts to y.
        const QPointF grab(5, 1);
        QMouseEvent press(QEvent::MouseButtonPress, grab, bar->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        // Far below the 500-pixel window, so the bar has to stop at RangeMax.
        const QPointF far(5, 5000);
        QMouseEvent move(QEvent::MouseMove, far, bar->mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, far, bar->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &release);
        QCOMPARE(split->position(), *split->RangeMax());
        QCOMPARE(top->height(), *split->RangeMax());
    }

private:
    // One directory serves the whole run and is removed with the test object, so the user's own
    // profile isn't touched.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSplitter)
#include "tst_splitter.moc"
