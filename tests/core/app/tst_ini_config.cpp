/*
 * Checks reading and writing single ini entries and the typed readings built on them. The entry
 * tests work on real files in a temporary folder and cover length, trimming, case, missing files
 * and failed writes. The Configuration tests mostly fill the structure's text fields by hand and
 * check the defaults and limits its methods apply. The same defaults serve empty text and values
 * out of range, so a caller gets a usable value either way. A last group checks how a five-digit
 * workstation code is formed.
 */
#include "core/app/config.h"
#include "core/app/ini_access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// A failed QVERIFY returns from this helper only; the calling test goes on but is marked as
// failed. The file is flushed and closed when f goes out of scope, so it can be read as soon as
// the helper returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestIniConfig : public QObject {
    Q_OBJECT

private slots:
    // A value is cut to 100 characters and then stripped of outer blanks; blanks inside it stay.
    // Of the 130 x's, 100 come back.
    void readsAtMostHundredCharactersTrimmed()
    {
        QTemporaryDir dir;
        const QByteArray longValue(130, 'x');
        // Edge is 99 y's, a blank and a z, 101 characters in all. The cut removes the z and leaves
        // the blank last, so trimming gives 99. Trimming first would have kept the blank inside
        // and changed nothing.
        writeFile(dir.filePath("USER.INI"),
                  "[S]\r\nLong=" + longValue + "\r\nPadded=   a b   \r\nEdge=" + QByteArray(99, 'y') + " z\r\n");
        QCOMPARE(readIniValue(dir.path(), "Long", "S"), QString(100, u'x'));
        // Key and section are both found in another case than the file has them.
        QCOMPARE(readIniValue(dir.path(), "padded", "s"), QStringLiteral("a b"));
        // The 100th character is a blank: cut first, then trimmed.
        QCOMPARE(readIniValue(dir.path(), "Edge", "S"), QString(99, u'y'));
    }

    // A missing file, section or key reads as an empty text, so callers cannot tell these apart.
    // Without a file name the functions use USER.INI, and the first write creates it.
    void missingReadsEmptyAndWritesCreate()
    {
        QTemporaryDir dir;
        QCOMPARE(readIniValue(dir.path(), "Key", "Section"), QString());
        QCOMPARE(readIniValue(dir.path(), "Key", "Section", SQLINIFILE), QString());
        QVERIFY(saveIniValue(dir.path(), "Key", "Section", "Value"));
        QVERIFY(QFile::exists(dir.filePath("USER.INI")));
        QCOMPARE(readIniValue(dir.path(), "KEY", "SECTION"), QStringLiteral("Value"));
        QCOMPARE(readIniValue(dir.path(), "Other", "Section"), QString());
    }

    // The result of saveIniValue says nothing about whether the value reached the disk; a caller
    // that must know has to read it back.
    void writeFailureIsNotReported()
    {
        QTemporaryDir dir;
        // The "file" is a directory: nothing can be written, and the call still succeeds.
        QVERIFY(QDir(dir.path()).mkdir("USER.INI"));
        QVERIFY(saveIniValue(dir.path(), "Key", "Section", "Value"));
        QCOMPARE(readIniValue(dir.path(), "Key", "Section"), QString());
    }

    // The file is written with a lower-case name and must be found both by a single reading and by
    // Configuration::load, also where the file system tells cases apart.
    void findsConfigWhateverItsCase()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("config.ini"), "[Connection]\r\nServerName=srv\r\n");
        QCOMPARE(readIniValue(dir.path(), "ServerName", "Connection", SQLINIFILE), QStringLiteral("srv"));
        QCOMPARE(Configuration::load(dir.path()).Connection.ServerName, QStringLiteral("srv"));
    }

    // These two procedures take no folder, so they work on USER.INI in the current directory of
    // the process.
    void programProceduresUseCurrentDirectory()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        SaveToINIFile("WindowMode", "Main", "0");
        const QString read = ReadFromINIFile("WindowMode", "Main");
        // Put back before the checks, because a failing check returns at once and the later tests
        // would then run in a folder that is being deleted.
        QDir::setCurrent(old);
        QCOMPARE(read, QStringLiteral("0"));
        QVERIFY(QFile::exists(dir.filePath("USER.INI")));
    }

    // Expected values are texts, so that numbers, flags, paths and dates can share one column.
    // Rows come in groups by key, covering the default, the limits and an ordinary value.
    void typedReadings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("client mode missing") << "ClientMode"
                                             << ""
                                             << "0";
        QTest::newRow("client mode -1") << "ClientMode"
                                        << "-1"
                                        << "-1";
        QTest::newRow("client mode 1") << "ClientMode"
                                       << "1"
                                       << "1";
        QTest::newRow("code page empty") << "PrinterCodePage"
                                         << ""
                                         << "1251";
        // 0 is treated like an empty text, giving 1251; another number such as 866 is passed
        // through.
        QTest::newRow("code page 0") << "PrinterCodePage"
                                     << "0"
                                     << "1251";
        QTest::newRow("code page 866") << "PrinterCodePage"
                                       << "866"
                                       << "866";
        // The smallest order number is 1: empty text aside, 0 and -5 are both raised to it.
        QTest::newRow("min 0") << "OrderNumberMin"
                               << "0"
                               << "1";
        QTest::newRow("min negative") << "OrderNumberMin"
                                      << "-5"
                                      << "1";
        QTest::newRow("min 100") << "OrderNumberMin"
                                 << "100"
                                 << "100";
        // A largest number that is missing, 0 or negative becomes 9999, so a bad setting does not
        // leave an empty range.
        QTest::newRow("max 0") << "OrderNumberMax"
                               << "0"
                               << "9999";
        QTest::newRow("max negative") << "OrderNumberMax"
                                      << "-1"
                                      << "9999";
        QTest::newRow("max missing") << "OrderNumberMax"
                                     << ""
                                     << "9999";
        QTest::newRow("max 500") << "OrderNumberMax"
                                 << "500"
                                 << "500";
        QTest::newRow("delay empty") << "ShowDelay"
                                     << ""
                                     << "1";
        QTest::newRow("delay 0") << "ShowDelay"
                                 << "0"
                                 << "1";
        // The setting is in thousandths of the result: 2500 reads as 2.5. Empty and 0 both give 1.
        QTest::newRow("delay 2500") << "ShowDelay"
                                    << "2500"
                                    << "2.5";
        QTest::newRow("check N") << "CheckPayment"
                                 << "N"
                                 << "false";
        QTest::newRow("check n") << "CheckPayment"
                                 << "n"
                                 << "false";
        // The check is switched off by the single letter N in either case. A longer word such as
        // "No" does not match, and an empty text leaves it on as well.
        QTest::newRow("check No") << "CheckPayment"
                                  << "No"
                                  << "true";
        QTest::newRow("check empty") << "CheckPayment"
                                     << ""
                                     << "true";
        // The path is returned ready for a file name to be added. A backslash is appended when the
        // text has no separator at its end, and a closing forward slash is accepted as it is.
        QTest::newRow("base empty") << "BasePath"
                                    << ""
                                    << "Base\\";
        QTest::newRow("base no slash") << "BasePath"
                                       << "Data\\Shared"
                                       << "Data\\Shared\\";
        QTest::newRow("base with slash") << "BasePath"
                                         << "/srv/base/"
                                         << "/srv/base/";
        QTest::newRow("date reg valid") << "DateReg"
                                        << "01.03.2020"
                                        << "20200301";
        QTest::newRow("date reg empty") << "DateReg"
                                        << ""
                                        << "20150615";
        // 31 February has the right form but is no date, so it is treated like empty or unreadable
        // text: the result is the day passed in less ten years, 15.06.2025 giving 20150615.
        QTest::newRow("date reg invalid") << "DateReg"
                                          << "31.02.2020"
                                          << "20150615";
        QTest::newRow("date reg text") << "DateReg"
                                       << "soon"
                                       << "20150615";
    }
    void typedReadings()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Configuration c;
        // Just the field named by the row is filled and the others stay empty, so a result cannot
        // come from a neighbouring setting.
        c.Options.ClientMode = key == u"ClientMode" ? text : QString();
        c.Options.PrinterCodePage = key == u"PrinterCodePage" ? text : QString();
        c.Options.ShowDelay = key == u"ShowDelay" ? text : QString();
        c.Options.BasePath = key == u"BasePath" ? text : QString();
        c.Station.OrderNumberMin = key == u"OrderNumberMin" ? text : QString();
        c.Station.OrderNumberMax = key == u"OrderNumberMax" ? text : QString();
        c.ServerPS.CheckPayment = key == u"CheckPayment" ? text : QString();
        c.ServerPS.DateReg = key == u"DateReg" ? text : QString();
        QString actual;
        // A key that matches no branch leaves the text empty and fails the comparison. A new row
        // with a new key therefore needs both a field above and a branch here.
        if (key == u"ClientMode")
            actual = QString::number(c.clientMode());
        else if (key == u"PrinterCodePage")
            actual = QString::number(c.printerCodePage());
        else if (key == u"OrderNumberMin")
            actual = QString::number(c.orderNumberMin());
        else if (key == u"OrderNumberMax")
            actual = QString::number(c.orderNumberMax());
        else if (key == u"ShowDelay")
            actual = QString::number(c.timeLevel());
        else if (key == u"CheckPayment")
            actual = c.checkPayment() ? "true" : "false";
        else if (key == u"BasePath")
            actual = c.basePath();
        else if (key == u"DateReg")
            actual = c.spsDate(QDate(2025, 6, 15));
        QCOMPARE(actual, expected);
    }

    // The code is a 6 followed by four characters: the last four of the value, filled with zeros
    // on the left. BY12345 gives 6 and 2345, "12" gives 6 and 0012, and an empty value gives
    // 60000.
    void codesOfTheCentralServer_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        QTest::newRow("long") << "BY12345"
                              << "62345";
        QTest::newRow("short") << "12"
                               << "60012";
        QTest::newRow("empty") << ""
                               << "60000";
    }
    void codesOfTheCentralServer()
    {
        QFETCH(QString, value);
        QFETCH(QString, code);
        QCOMPARE(workstationCode(value), code);
    }
};

QTEST_GUILESS_MAIN(TestIniConfig)
#include "tst_ini_config.moc"
