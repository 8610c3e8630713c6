// Writing archives: the records byte for byte, the member order of the entry list, python's
// zipfile reading what we write, the sizes taken from what was packed, Cancel, and the tool.

#include "core/archive/gzip_pack.h"
#include "core/archive/zipper.h"
#include "support/scripted_prompter.h"
#include "zipper_fixture.h"

#include <QCryptographicHash>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <zlib.h>

using namespace remit;
using namespace remit::test;

namespace {

// Member names are stored as bytes of code page 1251, one per Cyrillic letter, so expected names
// have to be encoded before they are compared.
QByteArray cp1251(const QString &text)
{
    QStringEncoder e("windows-1251");
    return e.encode(text);
}

// Packs the files of `dir` matching `masks` the way every caller does.
bool packFolder(const QString &archive, const QString &dir, const QStringList &masks, Prompter *prompter = nullptr)
{
    // The results of the listing calls are not looked at: if no mask finds a file, the list is
    // empty and CreateNewZip itself returns false.
    Zipper zipper(archive, QStringLiteral("wb9"), prompter);
    for (const QString &mask : masks)
        zipper.aoPathes.AddNewPathMask(dir + u'/', mask);
    // Stored paths are relative to DirMain: a file directly in it is stored under its bare name,
    // one in a subfolder with the subfolder in front.
    zipper.DirMain = dir + u'/';
    return zipper.CreateNewZip(QString(), QString(), false, true);
}

// Evenly spread random bytes hardly compress at all, which gives the case where packing saves
// nothing. The fixed seed keeps the data the same from run to run.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(5);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

QStringList pythonNames(const QString &archive)
{
    // The script prints a line for each member, with the name in hex before the first tab. The
    // main folder's empty name leaves a line that starts with a tab, so it passes the isEmpty
    // check and stays in the result as an empty string.
    const Run r = python(kPythonListing, {archive});
    QStringList names;
    for (const QByteArray &line : r.out.split('\n'))
        if (!line.isEmpty())
            names << QString::fromLatin1(QByteArray::fromHex(line.split('\t')[0]));
    return names;
}

} // namespace

class TstZipper : public QObject {
    Q_OBJECT
private slots:
    void recordsByteForByte();
    void memberOrderOfTheEntryList();
    void pythonReadsWhatWeWrite_data();
    void pythonReadsWhatWeWrite();
    void subfolderIsStoredUnderItsName();
    void sizeIsWhatWasPacked();
    void cancelLeavesNoArchive();
    void failuresAndMessages();
    void archiveNames_data();
    void archiveNames();
    void commandLineTool();
    void namesDifferingInCaseAreRefused();
    void toolFailuresSayWhy_data();
    void toolFailuresSayWhy();
};

void TstZipper::recordsByteForByte()
{
    QTemporaryDir dir;
    const QByteArray content = sampleBytes(200 * 1024);
    // The name is in upper-case Cyrillic, so the lower-casing is checked beyond ASCII letters.
    writeAll(dir.filePath("base/ДАННЫЕ.DBF"), content);
    const QString archive = dir.filePath("out.zip");
    QVERIFY(packFolder(archive, dir.filePath("base"), {"*"}));

    // The member data are exactly the deflate data zlib's gzip writer produces at level 9.
    const QString gz = dir.filePath("ref.gz");
    // The same file packed as gzip is the reference: the member's data, CRC and sizes are all
    // derived from it below.
    QVERIFY(PackGZ(dir.filePath("base/ДАННЫЕ.DBF"), gz, "wb9"));
    const QByteArray gzBytes = readAll(gz);

    QByteArray end;
    const QByteArray zip = readAll(archive);
    const QList<RawMember> m = rawMembers(zip, &end);
    QCOMPARE(m.size(), 2);
    // The folder entry of the packed folder itself: empty name, no data, method 8, zeros.
    QCOMPARE(m[0].offset, 0);
    // Numbers are stored low byte first, so 1400 reads as 20 and 0800 as 8. The last two fields
    // are the lengths of the name and the extra field, both 0.
    QCOMPARE(m[0].local.toHex(),
             QByteArray("504b0304"
                        "1400"
                        "0000"
                        "0800"
                        "0000"
                        "0000"
                        "00000000"
                        "00000000"
                        "00000000"
                        "0000"
                        "0000"));
    QCOMPARE(m[0].central.toHex(),
             QByteArray("504b0102"
                        "1400"
                        "1400"
                        "0000"
                        "0800"
                        "0000"
                        "0000"
                        "00000000"
                        "00000000"
                        "00000000"
                        "0000"
                        "0000"
                        "0000"
                        "0000"
                        "0000"
                        "00000000"
                        "00000000"));
    // The file: lower-case name in code page 1251, versions 20, flags 0, time and date 0.
    QCOMPARE(m[1].name, cp1251("данные.dbf"));
    // The folder entry takes up just the 30 fixed bytes of a local header, having neither name nor
    // data, so the file's header starts at 30.
    QCOMPARE(m[1].offset, 30);
    QCOMPARE(m[1].local.left(14).toHex(),
             QByteArray("504b0304"
                        "1400"
                        "0000"
                        "0800"
                        "0000"
                        "0000"));
    // A gzip header without optional fields is 10 bytes and the trailer is 8, so the deflate data
    // are the gzip size less 18, starting at byte 10.
    QCOMPARE(m[1].data, gzBytes.mid(10, gzBytes.size() - 18));
    QCOMPARE(m[1].local.mid(14, 4), gzBytes.right(8).left(4)); // CRC as the gzip trailer holds it
    // Bytes 18 to 21 of the local header hold the packed size and bytes 22 to 25 the original
    // size, here 204800.
    QCOMPARE(le32(m[1].local, 18), quint32(gzBytes.size() - 18));
    QCOMPARE(le32(m[1].local, 22), quint32(content.size()));
    QCOMPARE(m[1].central.mid(4, 12).toHex(),
             QByteArray("1400"
                        "1400"
                        "0000"
                        "0800"
                        "0000"
                        "0000"));
    // The directory header has one more 2-byte version field than the local one, so the same CRC
    // and sizes lie 2 bytes further on, at 16 instead of 14.
    QCOMPARE(m[1].central.mid(16, 12), m[1].local.mid(14, 12));
    // These 14 bytes are the comment length, disk number, two attribute fields and last the offset
    // of the local header: 1e000000 is 30, the offset checked above.
    QCOMPARE(m[1].central.mid(32, 14).toHex(),
             QByteArray("0000"
                        "0000"
                        "0000"
                        "00000000"
                        "1e000000"));

    // The directory follows the last member; the end record follows the directory and ends the file.
    const qint64 dirOffset = 30 + 30 + m[1].name.size() + m[1].data.size();
    // The end record is 22 bytes when no archive comment follows it.
    QCOMPARE(end.size(), 22);
    QCOMPARE(le16(end, 4), 0);
    QCOMPARE(le16(end, 6), 0);
    // The count is stored twice, for this disk and for the whole archive. With a single disk the
    // two agree, and the folder entry is counted in both.
    QCOMPARE(le16(end, 8), 2);
    QCOMPARE(le16(end, 10), 2);
    // The file's name is 10 bytes in code page 1251, so its data start at 30 + 30 + 10 = 70 and
    // the directory starts right where they end.
    QCOMPARE(qint64(le32(end, 16)), dirOffset);
    // Each directory header has 46 fixed bytes and only the second has a name: 46 + 46 + 10 = 102.
    QCOMPARE(qint64(le32(end, 12)), 46 + 46 + m[1].name.size());
    // The parts add up to the size of the file, so there are no stray bytes between them or after
    // the end record.
    QCOMPARE(qint64(zip.size()), dirOffset + le32(end, 12) + 22);
}

void TstZipper::memberOrderOfTheEntryList()
{
    QTemporaryDir dir;
    for (const char *name : {"a.dbf", "b.dbf", "a.fpt", "b.fpt"})
        writeAll(dir.filePath(QStringLiteral("base/") + name), name);
    const QString base = dir.filePath("base");

    Zipper zipper(dir.filePath("out.zip"));
    QVERIFY(zipper.aoPathes.AddNewPathMask(base, "*.dbf"));
    QVERIFY(zipper.aoPathes.AddNewPathMask(base, "*.fpt"));
    // The names are taken before packing because CreateNewZip changes the list: afterwards its
    // first entry is the main folder with an empty name.
    QStringList listed;
    for (const PackElementInfo &e : zipper.aoPathes.entries)
        listed << e.PackElementName;
    QCOMPARE(listed, QStringList({"b.fpt", "a.fpt", "b.dbf", "a.dbf"}));
    zipper.DirMain = base + u'/';
    QVERIFY(zipper.CreateNewZip(QString(), QString(), false, true));
    QCOMPARE(zipper.aoPathes.PackListInfo(1).PackElementName, QString());

    // Members are written in list order, so the order of the mask calls decides the order in the
    // archive, behind the folder entry.
    QCOMPARE(pythonNames(dir.filePath("out.zip")), QStringList({"", "b.fpt", "a.fpt", "b.dbf", "a.dbf"}));
}

void TstZipper::pythonReadsWhatWeWrite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << "empty.dbf" << QByteArray();
    QTest::newRow("one byte") << "one.txt" << QByteArray("x");
    QTest::newRow("cyrillic name") << "Справка.TXT" << cp1251("Текст справки\r\n").repeated(50);
    // The 17 bytes over 3 MiB make the last read a short one with a buffer of, say, 64 KiB, so the
    // end of the data is checked as well as the full blocks.
    QTest::newRow("several blocks") << "v25.fpt" << sampleBytes(3 * 1024 * 1024 + 17);
    QTest::newRow("incompressible") << "noise.bin" << randomBytes(200000);
}

void TstZipper::pythonReadsWhatWeWrite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeAll(dir.filePath("base/") + name, content);
    // A second file makes the archive hold more than the row's own member, so its record must also
    // be right among others.
    writeAll(dir.filePath("base/other.dbf"), "other");
    QVERIFY(packFolder(dir.filePath("out.zip"), dir.filePath("base"), {"*"}));

    const Run r = python(kPythonListing, {dir.filePath("out.zip")});
    QVERIFY2(r.code == 0, r.out + r.err);
    // The expected line is the lower-cased name in hex, the size and the SHA-1 of the content. Hex
    // compares the stored name bytes whatever encoding python takes them for.
    const QByteArray expected = cp1251(name.toLower()).toHex() + '\t' + QByteArray::number(content.size()) + '\t'
        + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
    // The line is looked for among all the lines, so the place of the member in the archive does
    // not matter here.
    QVERIFY2(r.out.split('\n').contains(expected), r.out);

    // And back through our own reader.
    Zipper zipper(dir.filePath("out.zip"));
    QVERIFY(zipper.ExtractFiles(QString(), dir.filePath("back")));
    // The file comes back under its lower-cased name: the spelling on disk is not kept in the
    // archive.
    QCOMPARE(readAll(dir.filePath("back/") + name.toLower()), content);
}

void TstZipper::subfolderIsStoredUnderItsName()
{
    QTemporaryDir dir;
    writeAll(dir.filePath("base/top.dbf"), "top");
    writeAll(dir.filePath("base/Sub/inner.dbf"), "inner");
    const QString base = dir.filePath("base/");
    Zipper zipper(dir.filePath("out.zip"));
    QVERIFY(zipper.aoPathes.AddNewPathMask(base, "*"));
    // A listing covers one folder and does not descend, so the subfolder needs a call of its own.
    QVERIFY(zipper.aoPathes.AddNewPathMask(base + "Sub/", "*"));
    zipper.DirMain = base;
    QVERIFY(zipper.CreateNewZip());
    // The archive goes folder by folder, each led by its own entry. That of Sub is lower-cased and
    // ends with a slash; that of the main folder is the empty name.
    QCOMPARE(pythonNames(dir.filePath("out.zip")), QStringList({"", "top.dbf", "sub/", "sub/inner.dbf"}));

    // Folder entries are skipped on reading; the subfolder is made on extraction.
    Zipper reader(dir.filePath("out.zip"));
    QVERIFY(reader.ExtractFiles(QString(), dir.filePath("back")));
    // Of the four members two are folder entries, so the reader's list holds just the two files.
    QCOMPARE(reader.aoPathes.nListALen(), 2);
    // A reader's entries have the path as stored in the archive, whereas a listing made from disk
    // has the full folder path.
    QCOMPARE(reader.aoPathes.PackListInfo(2).PackElementPath, QString("sub/"));
    QCOMPARE(readAll(dir.filePath("back/sub/inner.dbf")), QByteArray("inner"));
}

void TstZipper::sizeIsWhatWasPacked()
{
    // A file that changes between the listing and the packing still gives a member that agrees
    // with its record.
    QTemporaryDir dir;
    writeAll(dir.filePath("base/grow.dbf"), "short");
    writeAll(dir.filePath("base/shrink.dbf"), sampleBytes(100000));
    Zipper zipper(dir.filePath("out.zip"));
    QVERIFY(zipper.aoPathes.AddNewPathMask(dir.filePath("base/"), "*"));
    const QByteArray grown = sampleBytes(300000, 11);
    // The files are rewritten after the listing, which recorded 5 and 100000 bytes. One now holds
    // 300000 and the other 4, so a size kept from the listing would disagree with the packed data
    // in both directions.
    writeAll(dir.filePath("base/grow.dbf"), grown);
    writeAll(dir.filePath("base/shrink.dbf"), "tiny");
    zipper.DirMain = dir.filePath("base/");
    QVERIFY(zipper.CreateNewZip());

    const Run r = python(kPythonListing, {dir.filePath("out.zip")});
    QVERIFY2(r.code == 0, r.out + r.err);
    // Size and hash are checked together, so a member cut off at the listed 5 bytes would not
    // pass.
    QVERIFY(r.out.contains("\t300000\t" + QCryptographicHash::hash(grown, QCryptographicHash::Sha1).toHex()));
    Zipper reader(dir.filePath("out.zip"));
    QVERIFY(reader.ExtractFiles(QString(), dir.filePath("back")));
    QCOMPARE(readAll(dir.filePath("back/grow.dbf")), grown);
    QCOMPARE(readAll(dir.filePath("back/shrink.dbf")), QByteArray("tiny"));
}

void TstZipper::cancelLeavesNoArchive()
{
    QTemporaryDir dir;
    writeAll(dir.filePath("base/a.dbf"), sampleBytes(5000));
    writeAll(dir.filePath("base/b.dbf"), sampleBytes(5000, 2));
    ScriptedPrompter prompter;
    prompter.cancelProgressAt(1);
    QVERIFY(!packFolder(dir.filePath("new.zip"), dir.filePath("base"), {"*"}, &prompter));
    QVERIFY(!QFile::exists(dir.filePath("new.zip")));
    // The base folder is not counted because only files are asked for, so the list is empty only
    // if packing left nothing behind.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no temporary file left either

    // An older archive of that name is not lost to a cancelled run.
    writeAll(dir.filePath("old.zip"), "older archive");
    // The archive may take the place of an older one only after packing has succeeded. Opening the
    // target for writing at the start would have emptied it by the time of the cancel.
    QVERIFY(!packFolder(dir.filePath("old.zip"), dir.filePath("base"), {"*"}, &prompter));
    QCOMPARE(readAll(dir.filePath("old.zip")), QByteArray("older archive"));

    // The progress runs over the members with the archiving caption and the path's last 27 characters.
    const QString tail = (dir.filePath("base/") + "b.dbf").right(27); // listed last, packed first
    bool captioned = false;
    // The prompter keeps all it has shown over both runs, so the text is searched for and not
    // expected at a fixed place.
    for (const ScriptedPrompter::Shown &s : prompter.shown())
        captioned = captioned || s.text == QStringLiteral("Архивирование ...") + tail;
    QVERIFY(captioned);
}

void TstZipper::failuresAndMessages()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    // No file is listed for this archive, which is the case the message checked below reports.
    Zipper empty(dir.filePath("none.zip"), "wb9", &prompter);
    QVERIFY(!empty.CreateNewZip());
    QCOMPARE(prompter.messages(), QStringList({"Необходимые файлы по указанному пути отсутствуют!"}));
    QCOMPARE(prompter.shown().last().caption, QString("Ошибка архивации"));
    QCOMPARE(prompter.shown().last().type, 16);
    QVERIFY(!QFile::exists(dir.filePath("none.zip")));

    // A source that cannot be read fails the archive, which is then not made.
    writeAll(dir.filePath("base/a.dbf"), "a");
    Zipper zipper(dir.filePath("bad.zip"), "wb9", &prompter);
    // The file is still there when it is listed and is deleted before packing, so the failure
    // comes from opening the source, not from an empty list.
    QVERIFY(zipper.aoPathes.AddNewPathMask(dir.filePath("base/"), "*"));
    QFile::remove(dir.filePath("base/a.dbf"));
    QVERIFY(!zipper.CreateNewZip());
    QVERIFY(!QFile::exists(dir.filePath("bad.zip")));
}

void TstZipper::archiveNames_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("no extension") << "qz000001"
                                  << "qz000001.zip";
    // The name already has an extension, .27, so .zip is not added.
    QTest::newRow("day of month") << "D1234512.27"
                                  << "D1234512.27";
    // The point belongs to the folder, so the file name counts as having no extension and gets
    // .zip.
    QTest::newRow("point in the folder") << "a.b/post_nsi"
                                         << "a.b/post_nsi.zip";
}

void TstZipper::archiveNames()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QTemporaryDir dir;
    writeAll(dir.filePath("base/a.dbf"), "a");
    // The folder is made for all rows, though only the last one writes its archive there.
    QDir().mkpath(dir.filePath("a.b"));
    QVERIFY(packFolder(dir.filePath(given), dir.filePath("base"), {"*"}));
    QVERIFY(QFile::exists(dir.filePath(used)));
}

void TstZipper::commandLineTool()
{
    // If the variable is not set, the path becomes /zipper, and the test is skipped unless a tool
    // happens to lie there.
    const QString tool = qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/zipper");
    if (!QFile::exists(tool))
        QSKIP("the zipper tool is not built");
    QTemporaryDir dir;
    writeAll(dir.filePath("base/a.dbf"), sampleBytes(40000));
    writeAll(dir.filePath("base/a.fpt"), "memo");
    writeAll(dir.filePath("base/skip.txt"), "not packed");
    // The archive is named without an extension and becomes pkg.zip. The second mask is a bare
    // extension, and its file is listed first, as the checks on the lines show.
    QCOMPARE(run(tool, {"pack", dir.filePath("pkg"), dir.filePath("base"), "*.dbf", "fpt"}).code, 0);
    const Run listed = run(tool, {"list", dir.filePath("pkg.zip")});
    QCOMPARE(listed.code, 0);
    QList<QByteArray> lines = listed.out.split('\n');
    // The newline at the end of the output leaves an empty piece after the split, which would
    // count as a third line.
    lines.removeAll(QByteArray());
    QCOMPARE(lines.size(), 2);
    // The first field is empty for both files because they lie in the main folder; after it come
    // the name and the original size.
    QVERIFY(lines[0].startsWith("\ta.fpt\t4\t"));
    QVERIFY(lines[1].startsWith("\ta.dbf\t40000\t"));
    // The fifth field is the CRC in upper-case hex. Number formatting drops leading zeros, so the
    // expected value is filled up to 8 digits.
    QCOMPARE(
        lines[0].split('\t')[4],
        QByteArray::number(crc32(0, reinterpret_cast<const Bytef *>("memo"), 4), 16).toUpper().rightJustified(8, '0'));
    // The target folder does not exist yet; extraction has to make it.
    QCOMPARE(run(tool, {"extract", dir.filePath("pkg.zip"), dir.filePath("out")}).code, 0);
    QCOMPARE(readAll(dir.filePath("out/a.dbf")), readAll(dir.filePath("base/a.dbf")));
    QVERIFY(!QFile::exists(dir.filePath("out/skip.txt")));

    QCOMPARE(run(tool, {"gz", dir.filePath("base/a.dbf"), dir.filePath("a.gz")}).code, 0);
    QCOMPARE(run("gzip", {"-t", dir.filePath("a.gz")}).code, 0);
    QCOMPARE(run(tool, {"gunzip", dir.filePath("a.gz"), dir.filePath("a.back")}).code, 0);
    QCOMPARE(readAll(dir.filePath("a.back")), readAll(dir.filePath("base/a.dbf")));
    QVERIFY(run(tool, {"list", dir.filePath("missing.zip")}).code != 0);
}

// Stored names are lower-cased, so both files would become report.dbf, and on extraction one would
// overwrite the other. The test needs a case-sensitive file system, since elsewhere the second
// write lands in the first file and there is no clash.
void TstZipper::namesDifferingInCaseAreRefused()
{
    QTemporaryDir dir;
    writeAll(dir.filePath("base/Report.DBF"), "upper");
    writeAll(dir.filePath("base/report.dbf"), "lower");
    // A file without a clash is there too, and the archive is still refused as a whole, not made
    // with the clashing files left out.
    writeAll(dir.filePath("base/other.dbf"), "other");
    ScriptedPrompter prompter;
    QVERIFY(!packFolder(dir.filePath("pkg"), dir.filePath("base"), {"*"}, &prompter));
    QCOMPARE(prompter.messages().size(), 1);
    const QString text = prompter.messages()[0];
    // The message must give both full paths in the spelling on disk, since the lower-cased names
    // would not tell the user which two files clash.
    QVERIFY2(text.contains(dir.filePath("base/Report.DBF")) && text.contains(dir.filePath("base/report.dbf")),
             qPrintable(text));
    QCOMPARE(prompter.shown().last().caption, QString("Ошибка архивации"));
    QVERIFY(!QFile::exists(dir.filePath("pkg.zip")));
}

void TstZipper::toolFailuresSayWhy_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    // @ stands for the test's folder, which holds junk.zip (no archive), one.gz (a gzip file with
    // bytes after it), base/ (a.dbf and A.DBF) and a file called plain.
    QTest::newRow("list no archive") << QStringList{"list", "@/junk.zip"} << "no end record";
    // The reason is a fragment looked for in the error output, so the wording around it may change
    // without failing the row.
    QTest::newRow("list missing") << QStringList{"list", "@/missing.zip"} << "не найден";
    QTest::newRow("extract no archive") << QStringList{"extract", "@/junk.zip", "@/out"} << "no end record";
    // The target is an existing file where a folder is needed, and the message has to name it.
    QTest::newRow("extract into a file") << QStringList{"extract", "@/good.zip", "@/plain"} << "plain";
    QTest::newRow("pack names differing in case") << QStringList{"pack", "@/x.zip", "@/base"} << "A.DBF";
    QTest::newRow("pack no folder") << QStringList{"pack", "@/x.zip", "@/nothere"} << "no folder";
    // The archive's folder is really a file, so the archive cannot be created; the sources
    // themselves are fine.
    QTest::newRow("pack into a file's folder") << QStringList{"pack", "@/plain/x.zip", "@/good"} << "x.zip";
    QTest::newRow("pack nothing") << QStringList{"pack", "@/x.zip", "@/good", "*.none"} << "отсутствуют";
    QTest::newRow("gz missing source") << QStringList{"gz", "@/nothere", "@/x.gz"} << "nothere";
    QTest::newRow("gunzip no gzip") << QStringList{"gunzip", "@/junk.zip", "@/x"} << "junk.zip";
    // The first member is whole, yet the tool fails: the rule that only another member may follow
    // holds on the command line as well.
    QTest::newRow("gunzip bytes after it") << QStringList{"gunzip", "@/one.gz", "@/x"} << "no gzip member";
}

void TstZipper::toolFailuresSayWhy()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const QString tool = qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/zipper");
    if (!QFile::exists(tool))
        QSKIP("the zipper tool is not built");
    QTemporaryDir dir;
    writeAll(dir.filePath("junk.zip"), sampleBytes(3000));
    // A complete gzip stream followed by plain text, so the fault lies after the data and not in
    // them.
    writeAll(dir.filePath("one.gz"), packGzBytes("packed") + "and more");
    writeAll(dir.filePath("base/a.dbf"), "a");
    writeAll(dir.filePath("base/A.DBF"), "A");
    writeAll(dir.filePath("plain"), "a file");
    writeAll(dir.filePath("good/g.dbf"), "g");
    // This archive is good, so the row that extracts it into a file fails because of its target
    // alone.
    QVERIFY(packFolder(dir.filePath("good.zip"), dir.filePath("good"), {"*"}));
    // Rows are built before the temporary folder exists, so they use @ and the real path is put in
    // here.
    args.replaceInStrings("@", dir.path());
    const Run r = run(tool, args);
    // The code must be exactly 1, so a crash or another exit code does not pass for a reported
    // failure.
    QCOMPARE(r.code, 1);
    // Some reasons are in Russian, so the output is decoded as UTF-8 before the search.
    QVERIFY2(QString::fromUtf8(r.err).contains(reason), r.err.constData());
}

QTEST_GUILESS_MAIN(TstZipper)
#include "tst_zipper.moc"
