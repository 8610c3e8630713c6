/*
 * Checks the file listing helpers and the list of chosen files behind the file picker. The listing
 * tests search a small folder tree that initTestCase writes once into a temporary directory, and
 * compare names in the exact order returned. The text and size helpers are checked as plain
 * functions from tables of rows. The tests of FileChoice open a fresh session each and add made-up
 * entries, so they need no files on disk.
 */
#include "platform/xbase/session/data_session.h"
#include "ui/dialogs/file_listing.h"
#include "ui/dialogs/sel_file_choice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// QVERIFY returns from the function it stands in, so this helper has to be void, and a failed open
// ends only the helper, not the calling test.
void writeFile(const QString &path, qint64 bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Makes an entry without touching the disk. Date, time and attribute are fixed, so tests differ
// only in name, size and folder.
ListedFile listed(const QString &name, qint64 bytes, const QString &dir = QStringLiteral("/in/"))
{
    return ListedFile{name, bytes, QDate(2026, 12, 1), QTime(10, 0), QStringLiteral("A"), dir};
}

// Reduces each entry to its last folder and name, such as one/readme.txt, which keeps the random
// temporary path out of the expected lists. The order is kept as returned.
QStringList names(const QList<ListedFile> &files)
{
    QStringList out;
    for (const ListedFile &f : files)
        out << QDir(f.dir).dirName() + u'/' + f.name;
    return out;
}

} // namespace

class TestFileListing : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, which share the tree and must not change it. The folder
    // one/sub.zip is named like a package to prove that folders are left out of the results.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QDir root(m_dir.path());
        QVERIFY(root.mkdir(QStringLiteral("one")) && root.mkdir(QStringLiteral("two"))
                && root.mkdir(QStringLiteral("one/sub.zip")));
        writeFile(root.filePath(QStringLiteral("one/qz0001.zip")), 10);
        writeFile(root.filePath(QStringLiteral("one/QZ0002.ZIP")), 20);
        writeFile(root.filePath(QStringLiteral("one/readme.txt")), 30);
        writeFile(root.filePath(QStringLiteral("one/.hidden.zip")), 5);
        writeFile(root.filePath(QStringLiteral("one/NOEXT")), 1);
        writeFile(root.filePath(QStringLiteral("two/qz0001.zip")), 99); // the same name again
        writeFile(root.filePath(QStringLiteral("two/other.zip")), 40);
        writeFile(root.filePath(QStringLiteral("two/qz0003.zip")), 50);
    }

    void listsEveryMaskOverEveryDirectory_data()
    {
        QTest::addColumn<QString>("dirs");
        QTest::addColumn<QString>("masks");
        QTest::addColumn<QStringList>("expected");
        // The first find of a name wins: two/qz0001.zip is dropped because folder one already gave
        // that name. The second mask adds only what the first had not listed.
        QTest::newRow("two masks, two folders, one name twice")
            << "one;two"
            << "qz*.zip,*.zip" << QStringList{"one/qz0001.zip", "one/QZ0002.ZIP", "two/qz0003.zip", "two/other.zip"};
        // Shows that masks are the outer order and folders the inner one: readme.txt comes first
        // although its folder is named last. For the second mask folder two is searched first, so
        // its qz0001.zip wins this time.
        QTest::newRow("folders split at comma and blanks, masks trimmed")
            << "two ,  one"
            << " *.txt , qz0001.*" << QStringList{"one/readme.txt", "two/qz0001.zip"};
        // The expected order ignores case, which puts QZ0002.ZIP between qz0001.zip and
        // readme.txt.
        QTest::newRow("*.* takes names without an extension, no hidden files, no folders")
            << "one"
            << "*.*" << QStringList{"one/NOEXT", "one/qz0001.zip", "one/QZ0002.ZIP", "one/readme.txt"};
        QTest::newRow("a missing folder gives nothing") << "missing;two"
                                                        << "o?her.ZIP" << QStringList{"two/other.zip"};
        QTest::newRow("nothing matches") << "one"
                                         << "*.dbf" << QStringList{};
    }
    void listsEveryMaskOverEveryDirectory()
    {
        QFETCH(QString, dirs);
        QFETCH(QString, masks);
        QFETCH(QStringList, expected);
        QCOMPARE(names(file_listing::list(dirs, masks, m_dir.path())), expected);
    }

    void listedFilesCarryTheirFolderAndSize()
    {
        // The folder is asked for as ONE, yet the entry must carry the spelling one, with a
        // closing slash so that path() can join the name to it.
        const QList<ListedFile> files =
            file_listing::list(QStringLiteral("ONE"), QStringLiteral("readme.txt"), m_dir.path());
        QCOMPARE(files.size(), 1); // the folder is found whatever the case of its name
        QCOMPARE(files[0].bytes, 30);
        QCOMPARE(files[0].dir, QDir(m_dir.path()).filePath(QStringLiteral("one")) + u'/');
        QVERIFY(QFile::exists(files[0].path()));
        QVERIFY(files[0].date.isValid());
    }

    // One existing folder is enough to keep the whole text, missing names included. If none
    // exists, or the text is empty, the current folder is returned instead with a slash added.
    void directoryTextTaken_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("kept");
        QTest::newRow("one folder") << "one" << true;
        QTest::newRow("one existing, one missing") << "missing;one" << true;
        QTest::newRow("none exists") << "missing;gone" << false;
        QTest::newRow("empty") << "" << false;
    }
    void directoryTextTaken()
    {
        QFETCH(QString, wanted);
        QFETCH(bool, kept);
        const QString chosen = file_listing::chooseDirectories(wanted, QStringLiteral("/current"), m_dir.path());
        QCOMPARE(chosen, kept ? wanted : QStringLiteral("/current/"));
    }

    // A megabyte here is 1,024,000 bytes, rounded to three decimals and never shown below 0.001.
    // So 512 bytes give 0.0005 and round up to 0.001, while 500 bytes would round to 0.000 and are
    // raised to 0.001. The text is right-aligned to ten characters.
    void sizesInMegabytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<double>("megabytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty file") << qint64(0) << 0.001 << "     0.001";
        QTest::newRow("1 024 000 bytes") << qint64(1024000) << 1.0 << "     1.000";
        QTest::newRow("not 1 048 576") << qint64(1048576) << 1.024 << "     1.024";
        QTest::newRow("half up") << qint64(512) << 0.001 << "     0.001";
        QTest::newRow("rounds to 0") << qint64(500) << 0.001 << "     0.001";
        QTest::newRow("big") << qint64(5120000000LL) << 5000.0 << "  5000.000";
    }
    void sizesInMegabytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(double, megabytes);
        QFETCH(QString, shown);
        QCOMPARE(file_listing::megabytes(bytes), megabytes);
        QCOMPARE(file_listing::sizeText(file_listing::megabytes(bytes)), shown);
    }

    // The ending follows the last digit, except that 11 goes with the plural: 1 and 21 take the
    // short form, 11 does not.
    void totalLinePlurals_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("ending");
        QTest::newRow("0") << 0 << "ах";
        QTest::newRow("1") << 1 << "е";
        QTest::newRow("2") << 2 << "ах";
        QTest::newRow("11") << 11 << "ах";
        QTest::newRow("21") << 21 << "е";
    }
    void totalLinePlurals()
    {
        QFETCH(int, count);
        QFETCH(QString, ending);
        QCOMPARE(file_listing::totalLine(1.5, count), QStringLiteral("     1.500 МБт в %1 файл").arg(count) + ending);
    }

    void captionAndViewableTypes()
    {
        // A limit of 0 leaves the size out of the caption, and a whole number is shown without
        // decimals.
        QCOMPARE(file_listing::caption(0), QStringLiteral("Выберите файлы"));
        QCOMPARE(file_listing::caption(2.5), QStringLiteral("Выберите файлы общим размером не более 2.5 МБт."));
        QCOMPARE(file_listing::caption(10), QStringLiteral("Выберите файлы общим размером не более 10 МБт."));
        const QString valid = QStringLiteral("DOC,RTF,XLS,TXT,BMP,GIF,JPG,ICO,HTM,HTML");
        QVERIFY(file_listing::isViewable(QStringLiteral("list.txt"), valid));
        QVERIFY(file_listing::isViewable(QStringLiteral("Page.Html"), valid));
        QVERIFY(!file_listing::isViewable(QStringLiteral("list.csv"), valid));
        // The extension must equal a whole entry of the list: "tx" is refused although TXT
        // contains it. A name without a dot and one ending in a dot have no extension to match.
        QVERIFY(!file_listing::isViewable(QStringLiteral("list.tx"), valid));
        QVERIFY(!file_listing::isViewable(QStringLiteral("TXT"), valid));
        QVERIFY(!file_listing::isViewable(QStringLiteral("list."), valid));
    }

    void limitRefusesFilesOneByOne()
    {
        DataSession session;
        FileChoice choice(FileChoice::open(session));
        QCOMPARE(choice.add({listed(QStringLiteral("first.zip"), 614400)}, 1).added, 1); // 0.600
        // After 0.600, the 0.500 of big.zip would make 1.100 and is refused, but the loop goes on
        // and small.zip brings the total to 0.900. A refusal therefore does not stop the files
        // behind it.
        const FileChoice::AddResult result =
            choice.add({listed(QStringLiteral("big.zip"), 512000), listed(QStringLiteral("small.zip"), 307200)}, 1);
        QCOMPARE(result.added, 1);
        QCOMPARE(result.overLimit, 1);
        QCOMPARE(choice.total(), 0.9);
        QVERIFY(choice.contains(QStringLiteral("SMALL.ZIP")) && !choice.contains(QStringLiteral("big.zip")));
        QCOMPARE(FileChoice::overLimitMessage(1, result.overLimit),
                 QStringLiteral(
                     "Общий размер выбранных файлов не может превышать 1 МБт!\n\n1 файла(ов) в список не добавлены!"));
        // Exactly at the limit still fits.
        QCOMPARE(choice.add({listed(QStringLiteral("fits.zip"), 102400)}, 1).added, 1);
        QCOMPARE(choice.total(), 1.0);
    }

    void chosenFilesAreKeptWhole()
    {
        DataSession session;
        WorkArea &area = FileChoice::open(session);
        FileChoice choice(area);
        const QString longDir = QStringLiteral("/import/") + QString(200, u'd') + u'/';
        const QString longName = QString(60, u'n') + QStringLiteral(".zip");
        // Of five entries two are added. The name of 255 characters and the folder of 262 are
        // counted as too long, while the folder of 209 with a name of 64 fits. A.ZIP repeats a.zip
        // in another case, so it is neither added nor counted as too long. The limit 0 means none.
        const FileChoice::AddResult result = choice.add(
            {listed(longName, 10, longDir), listed(QString(251, u'x') + QStringLiteral(".zip"), 10),
             listed(QStringLiteral("b.zip"), 10, QStringLiteral("/") + QString(260, u'p') + u'/'),
             listed(QStringLiteral("a.zip"), 0), listed(QStringLiteral("A.ZIP"), 5, QStringLiteral("/other/"))},
            0);
        QCOMPARE(result.added, 2);
        QCOMPARE(result.tooLong, 2); // refused, never cut
        area.goTop();
        QCOMPARE(area.value(QStringLiteral("f_name")).text().trimmed(), QStringLiteral("a.zip")); // by name
        // An empty file still weighs 0.001, as in the size table above.
        QCOMPARE(area.value(QStringLiteral("f_size")).number(), 0.001);
        area.skip(1);
        QCOMPARE(area.value(QStringLiteral("f_name")).text().trimmed(), longName);
        QCOMPARE(area.value(QStringLiteral("f_path")).text().trimmed(), longDir);
        QCOMPARE(choice.chosenList(), QStringLiteral("/in/a.zip,") + longDir + longName);
        // Removal ignores case as well: A.zip takes out a.zip.
        choice.remove({QStringLiteral("A.zip")});
        QCOMPARE(choice.count(), 1);
        QCOMPARE(area.recordCount(), 2); // marked deleted, not gone
        QCOMPARE(FileChoice::removeQuestion(3),
                 QStringLiteral("Убрать все отмеченные файлы (всего 3 ) из списка выбранных файлов?"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestFileListing)
#include "tst_file_listing.moc"
