/*
 * Builds a small folder tree in a temporary folder and asks Paths to turn names with backslashes
 * or in another letter case into the names on disk. The tree is made once by initTestCase, and the
 * tests after it only read it. Each test makes its own Paths rooted at that folder, so a base path
 * set in one does not reach the next.
 */
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using remit::Paths;

class TestPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void touch(const QString &rel)
    {
        // The file is created empty and closed on return; its folder must exist already, so the
        // mkpath calls come first.
        QFile f(m_dir.filePath(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("BASE"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Temp"));
        touch(QStringLiteral("BASE/v03.dbf"));
        touch(QStringLiteral("BASE/NEWINDEX.DBF"));
    }

    void native_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as written") << "BASE\\v03.dbf"
                                    << "BASE/v03.dbf";
        QTest::newRow("other case of file") << "BASE\\NewIndex.dbf"
                                            << "BASE/NEWINDEX.DBF";
        QTest::newRow("other case of folder") << "base\\V03.DBF"
                                              << "BASE/v03.dbf";
        QTest::newRow("folder with trailing slash") << "TEMP\\"
                                                    << "Temp";
        QTest::newRow("new file keeps its name") << "TEMP\\qz000001.zip"
                                                 << "Temp/qz000001.zip";
        // LOG is not in the tree: native still gives a path for it, with only the slashes changed.
        QTest::newRow("missing folder keeps the rest") << "LOG\\ERRSQL.TXT"
                                                       << "LOG/ERRSQL.TXT";
        QTest::newRow("forward slashes") << "BASE/v03.dbf"
                                         << "BASE/v03.dbf";
    }
    void native()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        Paths paths(m_dir.path());
        QCOMPARE(paths.native(given), m_dir.path() + u'/' + expected);
    }

    void findExisting()
    {
        Paths paths(m_dir.path());
        QCOMPARE(paths.findExisting(QStringLiteral("BASE\\newindex.dbf")),
                 m_dir.filePath(QStringLiteral("BASE/NEWINDEX.DBF")));
        // First a missing file in a folder that exists, then a missing folder: both give an empty
        // string, where native would give a path.
        QVERIFY(paths.findExisting(QStringLiteral("BASE\\post_adr.dbf")).isEmpty());
        QVERIFY(paths.findExisting(QStringLiteral("NOPE\\v03.dbf")).isEmpty());
        QVERIFY(paths.exists(QStringLiteral("temp")));
    }

    void absolutePathsStayAbsolute()
    {
        Paths paths(m_dir.path());
        // The root is not put in front a second time, yet the part below it is still matched to
        // the case on disk.
        const QString abs = m_dir.filePath(QStringLiteral("base/V03.dbf"));
        QCOMPARE(paths.native(abs), m_dir.filePath(QStringLiteral("BASE/v03.dbf")));
    }

    void runTimeFolders()
    {
        Paths paths(m_dir.path());
        QCOMPARE(paths.base(), m_dir.filePath(QStringLiteral("BASE")));
        QCOMPARE(paths.temp(), m_dir.filePath(QStringLiteral("Temp")));
        // initTestCase makes no DATA folder, so the name comes back as it stands.
        QCOMPARE(paths.data(), m_dir.filePath(QStringLiteral("DATA")));
        // Another spelling of the same folder: the case is matched and the trailing backslash
        // dropped.
        paths.setBasePath(QStringLiteral("base\\"));
        QCOMPARE(paths.base(), m_dir.filePath(QStringLiteral("BASE")));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
