/*
 * Checks how the state of a desktop window is written to the user's ini file and applied again.
 * Entries are put there by saveIniValue or saveDesktop, restoreDesktop applies them to a
 * FakeDesktop, and the fake's fields show what was changed and what was left alone. The mode
 * decides first: when it is maximised or unusable, place and size are ignored. Colour and picture
 * are handled apart from the mode.
 */
#include "core/app/desktop_state.h"
#include "core/app/ini_access.h"
#include "fake_desktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {
// The window's name is the key, and WindowMode, WindowPositions and the like are the sections. One
// section therefore holds that property for several windows.
const QString kKey = QStringLiteral("Главное окно");
}

class TestDesktopState : public QObject {
    Q_OBJECT

private slots:
    // Rows give the stored texts and the expected desktop. Where an entry is absent or unusable,
    // the expected value is the one the fake had before the restore.
    void restore_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("positions");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("expectedMode");
        QTest::addColumn<QRect>("expectedRect");
        QTest::addColumn<qint64>("expectedColor");
        // Must equal the rectangle given to the fake in restore(), just as 111 must equal its
        // colour. Otherwise "left unchanged" would be compared with the wrong values.
        const QRect start(5, 5, 640, 480);
        // Positions are top, left: "10,20" gives x 20, y 10. Size is width, height.
        QTest::newRow("normal at 10,20 size 800x600") << "0"
                                                      << "10,20"
                                                      << "800,600"
                                                      << "" << 0 << QRect(20, 10, 800, 600) << qint64(111);
        QTest::newRow("maximised ignores place") << "2"
                                                 << "10,20"
                                                 << "800,600"
                                                 << "" << 2 << start << qint64(111);
        // Without a stored mode the window is maximised, and the place and size that are stored go
        // unused.
        QTest::newRow("nothing stored") << ""
                                        << "10,20"
                                        << "800,600"
                                        << "" << 2 << start << qint64(111);
        // A mode outside 0 to 2 counts as maximised.
        QTest::newRow("bad mode") << "7"
                                  << "10,20"
                                  << "800,600"
                                  << "" << 2 << start << qint64(111);
        // A pair without a comma is dropped as a whole, but mode 0 still takes effect.
        QTest::newRow("no comma") << "0"
                                  << "10"
                                  << "800"
                                  << "" << 0 << start << qint64(111);
        // A zero width discards the height too: "0,600" leaves 640 by 480. The place is judged
        // separately and is applied.
        QTest::newRow("zero width") << "0"
                                    << "1,2"
                                    << "0,600"
                                    << "" << 0 << QRect(2, 1, 640, 480) << qint64(111);
        // A stored colour of 0 counts as no colour, so black cannot be restored from the file.
        QTest::newRow("black colour not applied") << "2"
                                                  << ""
                                                  << ""
                                                  << "0" << 2 << start << qint64(111);
        QTest::newRow("colour applied") << "2"
                                        << ""
                                        << ""
                                        << "16711680" << 2 << start << qint64(16711680);
        // A minimised window still takes its stored place, and keeps its current size when none is
        // stored.
        QTest::newRow("minimised") << "1"
                                   << "3,4"
                                   << ""
                                   << "" << 1 << QRect(4, 3, 640, 480) << qint64(111);
    }
    void restore()
    {
        QFETCH(QString, mode);
        QFETCH(QString, positions);
        QFETCH(QString, size);
        QFETCH(QString, color);
        QTemporaryDir dir;
        // An empty text in a row means the entry is not written at all, so these rows test a
        // missing entry and not an empty one.
        const auto put = [&](const char *section, const QString &value) {
            if (!value.isEmpty())
                saveIniValue(dir.path(), kKey, section, value);
        };
        put("WindowMode", mode);
        put("WindowPositions", positions);
        put("WindowSize", size);
        put("WindowColor", color);
        test::FakeDesktop view;
        view.rect = QRect(5, 5, 640, 480);
        view.color = 111;
        // Set beforehand to show that the restore clears an old picture when none is stored.
        view.picture = "stale.png";
        restoreDesktop(view, dir.path(), kKey);
        QTEST(view.mode, "expectedMode");
        QTEST(view.rect, "expectedRect");
        QTEST(view.color, "expectedColor");
        QVERIFY(view.picture.isEmpty()); // no stored picture: none
    }

    // The stored name is relative to the program folder and is turned into a full path. An empty
    // file is enough here because only its existence is under test.
    void pictureOnlyWhenTheFileExists()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("back.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        saveIniValue(dir.path(), kKey, "WindowPicture", "back.png");
        test::FakeDesktop view;
        restoreDesktop(view, dir.path(), kKey);
        QCOMPARE(view.picture, dir.filePath("back.png"));
        QVERIFY(QFile::remove(dir.filePath("back.png")));
        // The ini entry still names the picture, but the file is gone, so the picture set by the
        // first restore must be cleared.
        restoreDesktop(view, dir.path(), kKey);
        QVERIFY(view.picture.isEmpty());
    }

    void saveThenRestoreRoundTrip()
    {
        QTemporaryDir dir;
        test::FakeDesktop view;
        view.mode = 0;
        view.rect = QRect(30, 40, 900, 650);
        // Has to differ from 0, because a zero colour would not be applied on the way back.
        view.color = 0x336699;
        saveDesktop(view, dir.path(), kKey);
        QCOMPARE(readIniValue(dir.path(), kKey, "WindowPositions"), QStringLiteral("40,30")); // top first
        QCOMPARE(readIniValue(dir.path(), kKey, "WindowSize"), QStringLiteral("900,650"));
        QCOMPARE(readIniValue(dir.path(), kKey, "WindowPicture"), QString());
        // A second desktop is used so that the matching values can only have come through the
        // file.
        test::FakeDesktop next;
        restoreDesktop(next, dir.path(), kKey);
        QCOMPARE(next.mode, 0);
        QCOMPARE(next.rect, view.rect);
        QCOMPARE(next.color, view.color);
    }
};

QTEST_GUILESS_MAIN(TestDesktopState)
#include "tst_desktop_state.moc"
