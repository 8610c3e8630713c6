// Listing files into an archive's entry list: masks, their order, and what is left out.

#include "core/archive/arc_pathes.h"
#include "zipper_fixture.h"

#include <QTemporaryDir>

using namespace remit;
using namespace remit::test;

namespace {

// Takes the names in list order, so comparing the result checks the order of the entries as well
// as which files are there.
QStringList names(const ArcPathes &list)
{
    QStringList result;
    for (const PackElementInfo &e : list.entries)
        result << e.PackElementName;
    return result;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once for each row added.
// The two names must stay paired, or the partner finds no rows to fetch from.
class TstArcPathes : public QObject {
    Q_OBJECT
private slots:
    void masksAndOrder_data();
    void masksAndOrder();
    void onlyPlainFilesOfTheFolder();
    void normalizeMask_data();
    void normalizeMask();
    void stringTokenizer_data();
    void stringTokenizer();
    void removeAndFind();
};

void TstArcPathes::masksAndOrder_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("listed");
    // The expected lists run backwards: files found as a.dbf, b.dbf, a.fpt, b.fpt end up with the
    // newest in front.
    QTest::newRow("two calls") << QStringList{"*.dbf", "*.fpt"} << true
                               << QStringList{"b.fpt", "a.fpt", "b.dbf", "a.dbf"};
    QTest::newRow("one call, two masks") << QStringList{"*.dbf;*.fpt"} << true
                                         << QStringList{"b.fpt", "a.fpt", "b.dbf", "a.dbf"};
    QTest::newRow("bare extension") << QStringList{"fpt"} << true << QStringList{"b.fpt", "a.fpt"};
    // a.dbf matches both masks. The second one adds only a.fpt at the front, and a.dbf keeps the
    // place the first mask gave it.
    QTest::newRow("same file by two masks")
        << QStringList{"*.dbf,a.*"} << true << QStringList{"a.fpt", "b.dbf", "a.dbf"};
    // *.xyz finds nothing, so *.fpt is not tried and the call returns false. The two dbf files
    // listed before that stay in the list.
    QTest::newRow("mask without a match ends the call")
        << QStringList{"*.dbf|*.xyz|*.fpt"} << false << QStringList{"b.dbf", "a.dbf"};
    // The second call matches a file, but one that is already listed, so it counts as a failure
    // and leaves the list as it was.
    QTest::newRow("nothing new") << QStringList{"*.dbf", "a.dbf"} << false << QStringList{"b.dbf", "a.dbf"};
}

void TstArcPathes::masksAndOrder()
{
    QFETCH(QStringList, calls);
    QFETCH(bool, result);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    // The files get sizes 1 to 4, so a file counted twice shows in the total. For the row with a.*
    // it is 3 + 2 + 1 = 6; a second a.dbf would make it 7.
    qint64 size = 1;
    for (const char *name : {"a.dbf", "b.dbf", "a.fpt", "b.fpt"})
        writeAll(dir.filePath(name), QByteArray(int(size++), 'x'));
    ArcPathes list;
    bool last = false;
    // Only the last call's result is compared, which lets a row have a successful call followed by
    // a failing one.
    for (const QString &masks : calls)
        last = list.AddNewPathMask(dir.path(), masks);
    QCOMPARE(last, result);
    QCOMPARE(names(list), listed);
    qint64 total = 0;
    for (const PackElementInfo &e : list.entries)
        total += e.UncompSize;
    QCOMPARE(list.nTotalUnCompSize, total); // each file counted once
}

void TstArcPathes::onlyPlainFilesOfTheFolder()
{
    QTemporaryDir dir;
    writeAll(dir.filePath("V03.DBF"), "upper");
    writeAll(dir.filePath(".hidden.dbf"), "hidden");
    // The folder's own name fits the mask, so this checks both that a folder is not taken for a
    // file and that the listing does not descend into it.
    writeAll(dir.filePath("sub.dbf/inner.dbf"), "in a folder named like a table");
    ArcPathes list;
    QVERIFY(list.AddNewPathMask(dir.path(), "*.dbf"));
    QCOMPARE(list.nListALen(), 1);
    // Positions in the list count from 1, not 0.
    const PackElementInfo &e = list.PackListInfo(1);
    QCOMPARE(e.PackElementName, QString("v03.dbf"));
    QCOMPARE(e.PackElementPath, ArcPathes::NormalizePath(dir.path()));
    // The element name is lower-cased while sourceFile keeps the spelling on disk. On a
    // case-sensitive file system, opening v03.dbf would fail.
    QCOMPARE(readAll(e.sourceFile), QByteArray("upper")); // the file is still found on disk
    QCOMPARE(e.UncompSize, 5);
    QCOMPARE(e.PackByVersion, 20);
    QCOMPARE(e.CompMethod, 8);
}

void TstArcPathes::normalizeMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("normal");
    // A mask without a point gets "*." in front in these rows: dbf becomes *.dbf, and by the same
    // step * becomes *.*.
    QTest::newRow("bare extension") << "dbf"
                                    << "*.dbf";
    QTest::newRow("star") << "*"
                          << "*.*";
    QTest::newRow("star dot star") << "*.*"
                                   << "*.*";
    QTest::newRow("upper case") << "QZ*.ZIP"
                                << "qz*.zip";
}

void TstArcPathes::normalizeMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, normal);
    QCOMPARE(ArcPathes::NormalizeMask(mask), normal);
}

void TstArcPathes::stringTokenizer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    // A question mark separates masks here, so it cannot serve as a wildcard: a?.dbf would fall
    // into the pieces a and .dbf.
    QTest::newRow("every separator") << "a,b;c:d!e?f|g" << QStringList{"a", "b", "c", "d", "e", "f", "g"};
    // Reading stops at the first empty piece, so b is lost. A doubled separator drops all the
    // masks after it.
    QTest::newRow("empty piece ends it") << "a,,b" << QStringList{"a"};
    // The first piece is already empty, so the result is an empty list and not one with an empty
    // string in it.
    QTest::newRow("leading separator") << ",a" << QStringList{};
    QTest::newRow("trailing separator") << "a;" << QStringList{"a"};
    QTest::newRow("blanks are kept") << " *.dbf" << QStringList{" *.dbf"};
}

void TstArcPathes::stringTokenizer()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(ArcPathes::StringTokenizer(text), pieces);
}

void TstArcPathes::removeAndFind()
{
    QTemporaryDir dir;
    // Each file holds its own name, 5 bytes, so the expected totals are 15 at first, 5 after the
    // two tables go and 0 at the end.
    for (const char *name : {"a.dbf", "b.dbf", "c.txt"})
        writeAll(dir.filePath(name), name);
    ArcPathes list;
    QVERIFY(list.AddNewPathMask(dir.path(), "*"));
    const QString folder = ArcPathes::NormalizePath(dir.path());
    // FileExist gives the position counted from 1, and 0 for not found. The normalized folder
    // already ends with its separator, so the name is simply appended.
    QCOMPARE(list.FileExist(folder + "b.dbf"), 2);
    QCOMPARE(list.FileExist(folder + "B.DBF"), 0); // exact
    // Removal takes a bare extension just as listing does, and one call takes out both tables.
    QVERIFY(list.DelFilesForPathMask(dir.path(), "dbf"));
    QCOMPARE(names(list), QStringList{"c.txt"});
    QCOMPARE(list.nTotalUnCompSize, 5);
    // The mask alone would fit c.txt. The call fails because the folder differs, and the entry
    // stays for the next step.
    QVERIFY(!list.DelFilesForPathMask(dir.filePath("elsewhere"), "*"));
    QVERIFY(list.RemoveFile("c.txt", folder));
    QCOMPARE(list.nListALen(), 0);
    QCOMPARE(list.nTotalUnCompSize, 0);
}

// The test needs no GUI, so it runs on a core application. The moc file is included below because
// the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstArcPathes)
#include "tst_arc_pathes.moc"
