/*
 * Checks the small rules around windows: numbering entries in the window bar, storing and
 * restoring a window's place, size and colour, placing a dialog over its caller, and turning key
 * events into command codes. Most of these are plain functions tested from data tables, where a
 * `_data` slot feeds the slot of the same name. The window state is tested in both directions:
 * text parsed into a `WindowState`, and `WindowStateStore` writing text that it or an `IniFile`
 * reads back. Stored pairs put the vertical value first, the reverse of Qt's order, and this runs
 * through all the state tests.
 */
#include "ui/window/dialog_placement.h"
#include "ui/window/key_codes.h"
#include "ui/window/window_bar_numbers.h"
#include "ui/window/window_state.h"

#include <QKeyEvent>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include "platform/os/ini_file.h"

using namespace remit;

class TestWindowRules : public QObject {
    Q_OBJECT
private slots:
    void windowBarNumbers_data()
    {
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<int>("next");
        // The entries present before any window is listed; the window rows below append to these
        // five.
        const QList<int> fixed{-1, -2, 3, -3, 5};
        QTest::newRow("empty popup") << QList<int>{} << 1;
        QTest::newRow("first window") << fixed << 6;
        QTest::newRow("second window") << (fixed + QList<int>{6}) << 7;
        QTest::newRow("last one closed comes back") << (fixed + QList<int>{6}) << 7;
        // Six entries would suggest 7, but 7 is still in use, so the answer moves on to 8. Handing
        // out 7 again would give two windows the same number.
        QTest::newRow("first closed, 7 in use") << (fixed + QList<int>{7}) << 8;
        // The result is 5 although the largest number is 3, so the length of the list counts, not
        // just its highest entry.
        QTest::newRow("ends with a platform bar") << QList<int>{-1, -2, 3, -3} << 5;
    }
    void windowBarNumbers()
    {
        QFETCH(QList<int>, bars);
        QFETCH(int, next);
        QCOMPARE(window_bars::next(bars), next);
    }

    // The fixed list above has five entries: 6 still leaves a window in the popup, 5 leaves none.
    void windowPopupGoesWithTheLastWindow()
    {
        QVERIFY(!window_bars::popupIsDone(6));
        QVERIFY(window_bars::popupIsDone(5));
    }

    void readsStoredState_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("sizable");
        QTest::addColumn<QString>("expected"); // "left top | width height | r g b", "-" = untouched
        // "120,40" is top then left, so the point is x 40, y 120. "300,500" is height then width.
        // Colour 255 fills the lowest byte, which is red.
        QTest::newRow("plain") << "120,40"
                               << "300,500"
                               << "255" << true << "40 120|500 300|255 0 0";
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "" << true << "-|-|-";
        QTest::newRow("fixed border ignores size") << "1,2"
                                                   << "300,500"
                                                   << "" << false << "2 1|-|-";
        // With no comma the number is taken as the left, although the left comes second in a full
        // pair; the top becomes 0.
        QTest::newRow("single number is the left") << "77"
                                                   << ""
                                                   << "" << true << "77 0|-|-";
        // The first ten characters are "10,1234567", so the left loses its last three digits.
        QTest::newRow("cut to ten characters") << "10,1234567890"
                                               << ""
                                               << "" << true << "1234567 10|-|-";
        // Text that isn't a number still counts as stored: it yields 0 or black, not an untouched
        // field.
        QTest::newRow("no number reads 0, colour black") << "ab,cd"
                                                         << ""
                                                         << "xyz" << true << "0 0|-|0 0 0";
        // Leading spaces are skipped and reading stops at the first character that isn't a digit,
        // so "15px" gives 15 and "7.9" gives 7. 65536 is 1 in the third byte, blue.
        QTest::newRow("leading number of each part") << " 15px, 7.9"
                                                     << ""
                                                     << "65536" << true << "7 15|-|0 0 1";
        // 16776960 is 255 * 256 + 255 * 65536: red 0, green and blue full.
        QTest::newRow("green and blue") << ""
                                        << ""
                                        << "16776960" << true << "-|-|0 255 255";
    }
    void readsStoredState()
    {
        QFETCH(QString, position);
        QFETCH(QString, size);
        QFETCH(QString, color);
        QFETCH(bool, sizable);
        QFETCH(QString, expected);
        const WindowState s = window_state::parse(position, size, color, sizable);
        QStringList got;
        // The fields are optional, so each is tested before it is dereferenced; an unset one
        // prints as "-".
        got << (s.topLeft ? QStringLiteral("%1 %2").arg(s.topLeft->x()).arg(s.topLeft->y()) : QStringLiteral("-"));
        got << (s.size ? QStringLiteral("%1 %2").arg(s.size->width()).arg(s.size->height()) : QStringLiteral("-"));
        got << (s.color ? QStringLiteral("%1 %2 %3").arg(s.color->red()).arg(s.color->green()).arg(s.color->blue())
                        : QStringLiteral("-"));
        QCOMPARE(got.join(u'|'), expected);
    }

    void writesStateInItsOrderAndForm()
    {
        QStringList writes;
        QMap<QString, QString> file;
        // The two callbacks stand in for the file: `writes` keeps the order of the calls, `file`
        // keeps the latest value per section and caption for the read below.
        WindowStateStore store([&](const QString &s, const QString &k) { return file.value(s + u'/' + k); },
                               [&](const QString &s, const QString &k, const QString &v) {
                                   writes << s + u'/' + k + u'=' + v;
                                   file[s + u'/' + k] = v;
                               });
        // Moved partly off the desktop to the left: stored as 0.
        store.write(QStringLiteral("Справочник банков"), QPoint(-30, 25), QSize(640, 480), QColor(1, 2, 3), true);
        // The order is position, colour, size. The colour is 1 + 2 * 256 + 3 * 65536 = 197121.
        QCOMPARE(writes,
                 (QStringList{"WindowPositions/Справочник банков=25,0", "WindowColor/Справочник банков=197121",
                              "WindowSize/Справочник банков=480,640"}));
        writes.clear();
        store.write(QStringLiteral("Диалог"), QPoint(5, 6), QSize(10, 10), QColor(0, 0, 0), false);
        // A window that can't be sized gets position and colour but no size entry.
        QCOMPARE(writes.size(), 2);
        const WindowState back = store.read(QStringLiteral("Справочник банков"), true);
        // The left comes back as 0, not -30, because the limit is applied when writing.
        QCOMPARE(*back.topLeft, QPoint(0, 25));
        QCOMPARE(*back.size, QSize(640, 480));
        QCOMPARE(*back.color, QColor(1, 2, 3));
    }

    void userIniKeepsOneEntryPerCaption()
    {
        QTemporaryDir dir;
        const WindowStateStore store = WindowStateStore::userIni(dir.path());
        // Longer than fifty characters, to show that the caption is used as the key in full.
        const QString caption = QStringLiteral("Очень длинный заголовок окна, который длиннее пятидесяти символов");
        store.write(caption, QPoint(10, 20), QSize(300, 200), QColor(Qt::white), true);
        // The second write has to replace the first under the same key; the checks below expect
        // one key holding the newer values.
        store.write(caption, QPoint(11, 21), QSize(301, 201), QColor(Qt::white), true);
        IniFile ini(dir.filePath(QStringLiteral("USER.INI")));
        QCOMPARE(ini.keys(QStringLiteral("WindowPositions")), QStringList{caption});
        QCOMPARE(ini.value(QStringLiteral("WindowPositions"), caption), QStringLiteral("21,11"));
        QCOMPARE(ini.value(QStringLiteral("WindowSize"), caption), QStringLiteral("201,301"));
        QCOMPARE(ini.value(QStringLiteral("WindowColor"), caption), QStringLiteral("16777215"));
    }

    void dialogPlacement_data()
    {
        QTest::addColumn<QRect>("caller");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        // Main window client area 1000 x 700.
        QTest::newRow("centred on the caller") << QRect(100, 100, 400, 300) << QSize(200, 100) << QPoint(200, 200);
        // Centring gives (900, 575). The limits are 1000 - 200 - 10 = 790 and 700 - 100 - 30 =
        // 570, so a margin of 10 stays free at the right and 30 at the bottom.
        QTest::newRow("near the bottom right") << QRect(850, 550, 300, 150) << QSize(200, 100) << QPoint(790, 570);
        // Centring gives (-75, -30), which is raised to the smallest allowed position, 5 from the
        // left and 10 from the top.
        QTest::newRow("near the top left") << QRect(0, 0, 50, 40) << QSize(200, 100) << QPoint(5, 10);
        // The upper limits fall to 1000 - 1200 - 10 = -210 and 700 - 900 - 30 = -230, below the
        // lower ones. The lower limits have to win, or the dialog's top left corner would lie
        // outside the main window.
        QTest::newRow("larger than the main window: lower limits win")
            << QRect(0, 0, 1000, 700) << QSize(1200, 900) << QPoint(5, 10);
    }
    void dialogPlacement()
    {
        QFETCH(QRect, caller);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        QCOMPARE(placeOverCaller(QSize(1000, 700), caller, dialog), expected);
    }

    void keyConstants_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << int(KL_OPEN);
        // The keypad modifier must not count as a held key, or Enter on the keypad would stop
        // matching.
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << int(KL_OPEN);
        QTest::newRow("ctrl+enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "" << int(KL_CTRL_OPEN);
        // Shift rules out both Enter codes; it isn't simply ignored.
        QTest::newRow("shift+enter is neither") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "" << int(KL_NONE);
        QTest::newRow("esc") << int(Qt::Key_Escape) << 0 << "" << int(KL_ROLLBACK);
        QTest::newRow("insert") << int(Qt::Key_Insert) << 0 << "" << int(KL_NEW);
        QTest::newRow("ctrl+insert is not insert")
            << int(Qt::Key_Insert) << int(Qt::ControlModifier) << "" << int(KL_NONE);
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << " " << int(KL_SEL);
        // Shift is allowed here because many keyboard layouts need it to type the character.
        QTest::newRow("plus typed with shift") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "+" << int(KL_SELALL);
        QTest::newRow("keypad minus") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << "-" << int(KL_SELUN);
        QTest::newRow("star") << int(Qt::Key_Asterisk) << 0 << "*" << int(KL_SELREV);
        QTest::newRow("shift+up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << "" << int(KL_SELUP);
        QTest::newRow("shift+down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "" << int(KL_SELDOWN);
        QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << "" << int(KL_LIST_HOME);
        QTest::newRow("ctrl+pgdn") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << "" << int(KL_NEXT_DOC);
        // The arrows give a selection code together with Shift; alone they give `KL_NONE`, which
        // leaves them free for ordinary movement.
        QTest::newRow("plain up") << int(Qt::Key_Up) << 0 << "" << int(KL_NONE);
        QTest::newRow("equals") << int(Qt::Key_Equal) << 0 << "=" << int(KL_GRID_SUM);
    }
    void keyConstants()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, text);
        QFETCH(int, code);
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods), text);
        // Both sides are compared as `int`, matching the type of the `code` column.
        QCOMPARE(int(keyCodeOf(&event)), code);
    }

    void ctrlLettersNeedCtrlAlone()
    {
        QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
        // The letter and Ctrl both match here, so the extra Shift alone makes the check fail.
        QKeyEvent ctrlShiftS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(isCtrlLetter(&ctrlS, 'S'));
        QVERIFY(!isCtrlLetter(&ctrlShiftS, 'S'));
        QVERIFY(!isCtrlLetter(&ctrlS, 'U'));
    }
};

// Supplies `main`, which runs the private slots as tests; the `_data` slots are called for their
// tables and are not tests themselves.
QTEST_MAIN(TestWindowRules)
#include "tst_window_rules.moc"
