// Reading archives: what python's zipfile writes is read by us; names that would leave the target
// are refused before anything is written; damaged members leave nothing behind; Cancel keeps
// what was extracted; the end record is found behind a comment; members are removed and replaced.

#include "core/archive/zipper.h"
#include "support/scripted_prompter.h"
#include "zipper_fixture.h"

#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <unistd.h>
#include <zlib.h>

using namespace remit;
using namespace remit::test;

namespace {

// Writes an archive with python's zipfile: argv[2:] are pairs of stored name and content, deflated
// (a name ending in "/" is a folder entry; a content starting with "stored:" is stored).
const QByteArray kPythonWriter = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    args = sys.argv[2:]
    for name, text in zip(args[0::2], args[1::2]):
        data = text.encode('utf-8')
        if text.startswith('stored:'):
            z.writestr(zipfile.ZipInfo(name), data, compress_type=zipfile.ZIP_STORED)
        else:
            z.writestr(zipfile.ZipInfo(name), data, compress_type=zipfile.ZIP_DEFLATED)
)";

// The names and texts go to the script in pairs, and python's zip() drops an odd one left at the
// end. The archive comment is pasted into a python bytes literal, so it must hold no quote,
// backslash or line break.
void pythonZip(const QString &archive, const QStringList &namesAndTexts, const QByteArray &comment = {})
{
    QByteArray script = kPythonWriter;
    // The comment is set on a second opening in append mode, which leaves the members as they are
    // and writes the directory and the end record anew on closing.
    if (!comment.isEmpty())
        script += "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n    z.comment = b'" + comment + "'\n";
    const Run r = python(script, QStringList{archive} + namesAndTexts);
    QVERIFY2(r.code == 0, r.err);
}

// Every file under `root`, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDir dir(root);
    // QDir sorts by name unless told otherwise, and the callers compare against ordered lists, so
    // this order is part of the result. An empty folder adds nothing, so a target folder made
    // beforehand does not show up.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            for (const QString &f : filesUnder(fi.filePath()))
                files << fi.fileName() + u'/' + f;
        else
            files << fi.fileName();
    }
    return files;
}

// Sets the 4 bytes at `at` of the file.
void patch32(const QString &path, qint64 at, quint32 value)
{
    // ReadWrite keeps the rest of the file; opening with WriteOnly alone would truncate it to
    // nothing before the patch.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    char b[4];
    qToLittleEndian(value, b);
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(b, 4), 4);
}

// Archive records written by hand, for archives no archiver would write.
QByteArray le(quint32 v, int size)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    // The value is laid out in four bytes, low byte first, and the first `size` are kept: le(300,
    // 2) gives 2C 01. Higher bytes are dropped without notice, so a value must fit its field.
    return b.left(size);
}

// The same values feed the local header and the directory record, but each is built at its own
// moment. Changing a field between the two calls makes them disagree, which is how an archive with
// false declarations is made. The offset goes only into the directory, and method 8 is deflate, 0
// is stored.
struct Member {
    QByteArray name;
    int method = 8;
    quint32 crc = 0;
    quint32 compSize = 0;
    quint32 size = 0;
    quint32 offset = 0;
};

// 30 fixed bytes and then the name, with no extra field. The data must follow at once, so a
// member's length before its data is 30 plus the name's length.
QByteArray localHeader(const Member &m)
{
    return "PK\x03\x04" + le(20, 2) + le(0, 2) + le(m.method, 2) + le(0, 4) + le(m.crc, 4) + le(m.compSize, 4)
        + le(m.size, 4) + le(m.name.size(), 2) + le(0, 2) + m.name;
}

// The members' bytes, then a directory of `records`, then the end record.
QByteArray withDirectory(const QByteArray &members, const QList<Member> &records)
{
    // Each record takes 46 fixed bytes plus the name. Nothing is checked against the members:
    // offsets, sizes and names are written as the caller gave them, so records may repeat or
    // contradict the local headers.
    QByteArray dir;
    for (const Member &m : records)
        dir += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(m.method, 2) + le(0, 4) + le(m.crc, 4)
            + le(m.compSize, 4) + le(m.size, 4) + le(m.name.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2)
            + le(0, 4) + le(m.offset, 4) + m.name;
    // The directory begins right behind the members, so its offset is simply their size. The
    // record count is a 2-byte field, which limits an archive built here to 65535 records.
    return members + dir + "PK\x05\x06" + le(0, 4) + le(records.size(), 2) + le(records.size(), 2) + le(dir.size(), 4)
        + le(members.size(), 4) + le(0, 2);
}

// Negative window bits make zlib write a bare deflate stream without its own header and checksum,
// which is the form a ZIP member holds. The zeroed z_stream selects zlib's default allocators.
QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH is enough and
    // no output loop is needed. The buffer is cut to total_out afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

} // namespace

// Qt Test runs the slots in turn and calls the one with the suffix _data first to get the rows, so
// the two names must stay matched. Each test works in a temporary folder of its own and shares no
// state with the others.
class TstZipperExtract : public QObject {
    Q_OBJECT
private slots:
    void pythonArchiveIsRead();
    void unsafeNamesAreRefused_data();
    void unsafeNamesAreRefused();
    void damagedMemberLeavesNothing_data();
    void damagedMemberLeavesNothing();
    void cancelKeepsWhatWasExtracted();
    void killedExtractionLeavesWholeFilesOnly();
    void laterMemberOfTheSameNameWins();
    void openingFindsTheEndRecord();
    void excludeAndUpdate();
    void overlappingMembersAreRefused_data();
    void overlappingMembersAreRefused();
    void declaredSizesMustFitTheDisk();
    void linksInTheTargetAreNotFollowed_data();
    void linksInTheTargetAreNotFollowed();
};

void TstZipperExtract::pythonArchiveIsRead()
{
    QTemporaryDir dir;
    // Base64 keeps the content plain ASCII, so it passes unchanged through the command line and
    // python's UTF-8 encoding. 80000 bytes become 106668 characters, which still fits the 128 KiB
    // that Linux allows a single argument; a much larger sample would not start python.
    const QString big = QString::fromLatin1(sampleBytes(80000).toBase64());
    pythonZip(dir.filePath("py.zip"),
              {"dir/", "", "dir/inner.txt", "inner text", "top.dbf", big, "small.txt", "stored:as it is",
               "dir/deeper/x.txt", "deep"},
              "a comment");
    Zipper zipper(dir.filePath("py.zip"));
    QVERIFY(zipper.ExtractFiles(QString(), dir.filePath("out")));
    QCOMPARE(zipper.aoPathes.nListALen(), 4); // the folder entry is not listed
    QCOMPARE(zipper.ZipComment, QString("a comment"));
    QCOMPARE(readAll(dir.filePath("out/dir/inner.txt")), QByteArray("inner text"));
    QCOMPARE(readAll(dir.filePath("out/top.dbf")), big.toLatin1());
    // The prefix only tells the writer script to store the member; it is not stripped, so it is
    // part of the expected content.
    QCOMPARE(readAll(dir.filePath("out/small.txt")), QByteArray("stored:as it is"));
    QCOMPARE(readAll(dir.filePath("out/dir/deeper/x.txt")), QByteArray("deep"));
    // The list counts from 1 and the folder entry takes no place in it, so number 1 is
    // dir/inner.txt. The path part keeps its closing slash, and the size is the 10 characters of
    // "inner text".
    const PackElementInfo &inner = zipper.aoPathes.PackListInfo(1);
    QCOMPARE(inner.PackElementPath, QString("dir/"));
    QCOMPARE(inner.PackElementName, QString("inner.txt"));
    QCOMPARE(inner.UncompSize, 10);
}

void TstZipperExtract::unsafeNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../evil.txt";
    QTest::newRow("parent inside") << "sub/../../evil.txt";
    QTest::newRow("parent, backslashes") << "sub\\..\\..\\evil.txt";
    // The temporary folder does not exist yet when the rows are made, so the row carries a mark
    // that the test replaces with the real path.
    QTest::newRow("absolute") << "@ABS@/outside/evil.txt";
    QTest::newRow("absolute, backslash") << "\\evil.txt";
    QTest::newRow("drive") << "c:/evil.txt";
    QTest::newRow("drive, relative") << "C:evil.txt";
}

void TstZipperExtract::unsafeNamesAreRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    name.replace("@ABS@", dir.path());
    // A sound member first: nothing at all is written from a crafted package.
    pythonZip(dir.filePath("bad.zip"), {"good.txt", "good", name, "evil"});
    // The target lies two levels down so that a name climbing out still lands inside the temporary
    // folder, where the listing would show it: from a/b/target, "../evil.txt" would become
    // a/b/evil.txt. The empty folders themselves are not listed.
    QDir().mkpath(dir.filePath("a/b/target"));
    ScriptedPrompter prompter;
    Zipper zipper(dir.filePath("bad.zip"), "wb9", &prompter);
    QVERIFY(!zipper.ExtractFiles(QString(), dir.filePath("a/b/target")));
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY(prompter.messages()[0].contains("evil.txt"));
    QCOMPARE(prompter.shown().last().caption, QString("Ошибка архивации"));
    QCOMPARE(filesUnder(dir.path()), QStringList({"bad.zip"}));
    QVERIFY(!zipper.isOpen());

    // One member asked for by itself is refused too.
    Zipper single(dir.filePath("bad.zip"), "wb9", &prompter);
    // Opening succeeds in spite of the bad name; the refusal belongs to extraction. The members
    // count from 1, so 2 is the bad one behind good.txt.
    QVERIFY(single.OpenZip());
    QVERIFY(!single.ExtractFile(QString(), 2, dir.filePath("a/b/target")));
    QCOMPARE(filesUnder(dir.path()), QStringList({"bad.zip"}));
}

void TstZipperExtract::damagedMemberLeavesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("data byte") << "data";
    QTest::newRow("CRC in the directory") << "crc";
    QTest::newRow("size in the directory") << "size";
    // Inflating stops as soon as the data outgrow the record, not after writing them all.
    QTest::newRow("size far below the data") << "tiny";
    QTest::newRow("compressed size too small") << "compsize";
}

void TstZipperExtract::damagedMemberLeavesNothing()
{
    QFETCH(QString, damage);
    QTemporaryDir dir;
    writeAll(dir.filePath("base/a.dbf"), sampleBytes(60000));
    // Another seed gives other bytes, so a mix-up of the two members would show in the comparison.
    writeAll(dir.filePath("base/b.dbf"), sampleBytes(60000, 9));
    Zipper writer(dir.filePath("x.zip"));
    QVERIFY(writer.aoPathes.AddNewPathMask(dir.filePath("base/"), "*"));
    writer.DirMain = dir.filePath("base/");
    QVERIFY(writer.CreateNewZip());
    // Members: folder entry, b.dbf, a.dbf; a.dbf is damaged.
    const QList<RawMember> raw = rawMembers(readAll(dir.filePath("x.zip")));
    QCOMPARE(raw.size(), 3);
    const QByteArray zip = readAll(dir.filePath("x.zip"));
    // The directory stands behind the members' data, so the search for the record's 46 bytes goes
    // from the end. The patches below count from its start: 16 is the CRC, 20 the compressed size,
    // 24 the uncompressed size.
    const qint64 central = zip.lastIndexOf(raw[2].central);
    if (damage == "data") {
        QByteArray bytes = zip;
        // The 30 fixed bytes and the name come before the data, so half the data's length further
        // on lies well inside the deflate stream and not in a header. XOR with a non-zero value is
        // sure to change the byte.
        const qint64 at = raw[2].offset + 30 + raw[2].name.size() + raw[2].data.size() / 2;
        bytes[at] = char(bytes[at] ^ 0x55);
        writeAll(dir.filePath("x.zip"), bytes);
    } else if (damage == "crc") {
        patch32(dir.filePath("x.zip"), central + 16, le32(raw[2].central, 16) ^ 1);
    } else if (damage == "size") {
        // One less than the real 60000, so the smallest possible disagreement must already fail
        // the member.
        patch32(dir.filePath("x.zip"), central + 24, 59999);
    } else if (damage == "tiny") {
        patch32(dir.filePath("x.zip"), central + 24, 10);
    } else {
        // With 100 bytes fewer than were written, the input runs out before the deflate stream
        // reaches its end.
        patch32(dir.filePath("x.zip"), central + 20, le32(raw[2].central, 20) - 100);
    }
    // A file of the same name is there beforehand: it can stay whole only if the new content is
    // checked before it takes the name.
    writeAll(dir.filePath("out/a.dbf"), "older file");
    Zipper reader(dir.filePath("x.zip"));
    QVERIFY(!reader.ExtractFiles(QString(), dir.filePath("out")));
    // The member before stays; the damaged one left no partial file and the older file is whole.
    QCOMPARE(readAll(dir.filePath("out/b.dbf")), sampleBytes(60000, 9));
    QCOMPARE(readAll(dir.filePath("out/a.dbf")), QByteArray("older file"));
    QCOMPARE(filesUnder(dir.filePath("out")), QStringList({"a.dbf", "b.dbf"}));
}

void TstZipperExtract::cancelKeepsWhatWasExtracted()
{
    QTemporaryDir dir;
    pythonZip(dir.filePath("p.zip"), {"one.txt", "1111", "two.txt", "2222", "three.txt", "3333"});
    ScriptedPrompter prompter;
    prompter.cancelProgressAt(4); // once the first member's bytes are done
    Zipper zipper(dir.filePath("p.zip"), "wb9", &prompter);
    // Cancelling counts as failure for the caller although one finished file stays on disk, so
    // false does not mean that the target is untouched.
    QVERIFY(!zipper.ExtractFiles(QString(), dir.filePath("out")));
    QCOMPARE(filesUnder(dir.filePath("out")), QStringList({"one.txt"}));
    QVERIFY(!zipper.isOpen());
    QCOMPARE(prompter.shown().first().text, QString("Извлечение данных ... "));
    QCOMPARE(prompter.shown()[1].text, QString("Извлечение данных ... one.txt"));
}

void TstZipperExtract::killedExtractionLeavesWholeFilesOnly()
{
    // An extraction killed wherever it stands: each file under a member's name is the whole member.
    const QString tool = qEnvironmentVariable("REMIT_BIN_DIR") + QStringLiteral("/zipper");
    if (!QFile::exists(tool))
        QSKIP("the zipper tool is not built");
    QTemporaryDir dir;
    for (int i = 0; i < 80; ++i)
        writeAll(dir.filePath(QStringLiteral("base/t%1.dbf").arg(i, 2, 10, QLatin1Char('0'))),
                 sampleBytes(300000, 100 + i));
    // The tool is given "db" and the archive is then read as db.zip. The names are padded to two
    // digits, t00.dbf to t79.dbf.
    QCOMPARE(run(tool, {"pack", dir.filePath("db"), dir.filePath("base"), "*.dbf"}).code, 0);
    int cut = 0;
    for (int round = 0; round < 6; ++round) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(round));
        QProcess extract;
        extract.start(tool, {"extract", dir.filePath("db.zip"), out});
        QVERIFY(extract.waitForStarted());
        // The wait grows by 25 ms a round, from 10 to 135 ms, so the kill falls at different
        // stages of the work. On Unix kill() sends SIGKILL, which leaves the process no chance to
        // tidy up.
        QThread::msleep(ulong(10 + round * 25));
        extract.kill();
        QVERIFY(extract.waitForFinished());
        const QStringList files = filesUnder(out);
        cut += files.size() < 80;
        // A file that has no counterpart in base reads there as empty, so a listed leftover with
        // content under some other name fails here too.
        for (const QString &name : files)
            QVERIFY2(readAll(out + u'/' + name) == readAll(dir.filePath("base/") + name), qPrintable(name));
    }
    // How many rounds were cut depends on the speed of the machine, so the number is only reported
    // and never checked.
    qInfo("%d of 6 extractions were cut short", cut);
}

void TstZipperExtract::laterMemberOfTheSameNameWins()
{
    // Members are put in place while the next ones are written, several at once; a name given
    // again right away must still end with the later member, whatever was in flight.
    QTemporaryDir dir;
    // Each name is written twice, first large and then tiny: for n = 0, 160000 bytes of "early 0 "
    // are followed by the 6 bytes "late 0". The small member can be ready long before the large
    // one, which is when a wrong order would show.
    const Run r = python(R"(
import sys, warnings, zipfile
warnings.simplefilter('ignore')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for n in range(40):
        z.writestr('t%02d.txt' % n, ('early %d ' % n) * (20000 + 997 * n))
        z.writestr('t%02d.txt' % n, 'late %d' % n)
)",
                         {dir.filePath("dup.zip")});
    QVERIFY2(r.code == 0, r.err);
    Zipper zipper(dir.filePath("dup.zip"));
    QVERIFY2(zipper.ExtractFiles(QString(), dir.filePath("out")), qPrintable(zipper.errorString()));
    // 80 members share 40 names, so 40 files must remain.
    QCOMPARE(filesUnder(dir.filePath("out")).size(), 40);
    for (int n = 0; n < 40; ++n)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("out/t%1.txt").arg(n, 2, 10, QLatin1Char('0')))),
                 QByteArray("late ") + QByteArray::number(n));
}

void TstZipperExtract::openingFindsTheEndRecord()
{
    QTemporaryDir dir;
    // Behind the longest comment the end record is still found by scanning back.
    pythonZip(dir.filePath("c.zip"), {"a.txt", "a"}, QByteArray(65535, 'k'));
    // The comment's length is a 2-byte field, so 65535 is its limit. With the 22 bytes of the end
    // record, the signature starts 65557 bytes before the end of the file, and a shorter scan
    // would not reach it.
    Zipper withComment(dir.filePath("c.zip"));
    QVERIFY(withComment.OpenZip());
    QCOMPARE(withComment.ZipComment, QString(65535, u'k'));

    ScriptedPrompter prompter;
    writeAll(dir.filePath("junk.zip"), sampleBytes(200000));
    Zipper junk(dir.filePath("junk.zip"), "wb9", &prompter);
    QVERIFY(!junk.OpenZip());
    // OpenZip reports failure only through its result and shows no message. ExtractFiles on an
    // absent archive, further down, does show one, and the final comparison proves it is the only
    // one in this prompter.
    QVERIFY(prompter.messages().isEmpty());
    // Only the 4 signature bytes are there, without the 18 that complete an end record, so finding
    // the signature is not enough.
    writeAll(dir.filePath("short.zip"), "PK\x05\x06");
    QVERIFY(!Zipper(dir.filePath("short.zip")).OpenZip());
    pythonZip(dir.filePath("dirs.zip"), {"only/", ""});
    QVERIFY(!Zipper(dir.filePath("dirs.zip")).OpenZip()); // no file record at all

    // The name is given without an extension, and the message shows that ".zip" was added to it.
    Zipper missing(dir.filePath("gone"), "wb9", &prompter);
    QVERIFY(!missing.ExtractFiles());
    QCOMPARE(prompter.messages(),
             QStringList({QStringLiteral("Указанный архив (%1) не найден!").arg(dir.filePath("gone.zip"))}));
}

void TstZipperExtract::excludeAndUpdate()
{
    QTemporaryDir dir;
    for (const char *name : {"a.dbf", "b.dbf", "c.dbf"})
        writeAll(dir.filePath(QStringLiteral("base/") + name), QByteArray(name).repeated(1000));
    Zipper writer(dir.filePath("x.zip"));
    QVERIFY(writer.aoPathes.AddNewPathMask(dir.filePath("base/"), "*"));
    writer.DirMain = dir.filePath("base/");
    QVERIFY(writer.CreateNewZip());

    // A new Zipper for each change reads the archive from disk again, so every step depends on the
    // one before having left a complete file.
    QVERIFY(Zipper(dir.filePath("x.zip")).ExcludeFile("b.dbf"));
    // A replaced member keeps its stored name; an added one is stored less DirMain.
    writeAll(dir.filePath("new/a.dbf"), "replaced");
    QVERIFY(Zipper(dir.filePath("x.zip")).UpdateFile(dir.filePath("new/a.dbf")));
    writeAll(dir.filePath("new/d.dbf"), "added");
    Zipper adder(dir.filePath("x.zip"));
    adder.DirMain = dir.filePath("new/");
    QVERIFY(adder.UpdateFile(dir.filePath("new/d.dbf")));
    QVERIFY(!Zipper(dir.filePath("x.zip")).ExcludeFile("nothere.dbf"));

    // Python tests the CRC of every member and exits with 3 on a bad one, so the rewritten archive
    // is judged by another reader before our own.
    const Run r = python(kPythonListing, {dir.filePath("x.zip")});
    QVERIFY2(r.code == 0, r.out + r.err);
    Zipper reader(dir.filePath("x.zip"));
    QVERIFY(reader.ExtractFiles(QString(), dir.filePath("out")));
    QCOMPARE(filesUnder(dir.filePath("out")), QStringList({"a.dbf", "c.dbf", "d.dbf"}));
    QCOMPARE(readAll(dir.filePath("out/a.dbf")), QByteArray("replaced"));
    QCOMPARE(readAll(dir.filePath("out/c.dbf")), QByteArray("c.dbf").repeated(1000));
    QCOMPARE(readAll(dir.filePath("out/d.dbf")), QByteArray("added"));

    // The structure report, in code page 1251 with CR LF.
    Zipper report(dir.filePath("x.zip"));
    // The report lands beside the archive, under its full name plus "_structure.txt".
    QVERIFY(report.PrintPackListInfo());
    QStringDecoder decode("windows-1251");
    const QStringList lines = QString(decode(readAll(dir.filePath("x.zip_structure.txt")))).split("\r\n");
    QCOMPARE(lines[0], QStringLiteral("Общий размер файла - %1").arg(QFileInfo(dir.filePath("x.zip")).size()));
    QCOMPARE(lines[2], QString("Число входов - 3"));
    QCOMPARE(lines[6], QString("Точка входа: c.dbf"));
    QCOMPARE(lines[7], QString(lines[6].size(), u'-'));
    // "c.dbf" is 5 bytes, repeated 1000 times.
    QCOMPARE(lines[9], QString("Размер нормального файла - 5000"));
}

void TstZipperExtract::overlappingMembersAreRefused_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("200 records on one member") << false;
    QTest::newRow("a member inside a stored one") << true;
}

void TstZipperExtract::overlappingMembersAreRefused()
{
    QFETCH(bool, nested);
    QTemporaryDir dir;
    // 4 MiB of one letter deflate to very little, so 200 records on the same bytes declare 800 MiB
    // from a small file.
    const QByteArray content(4 << 20, 'a');
    Member big{"big.txt", 8, crcOf(content), 0, quint32(content.size()), 0};
    const QByteArray data = rawDeflate(content);
    big.compSize = quint32(data.size());
    const QByteArray bigMember = localHeader(big) + data;
    QByteArray members;
    QList<Member> records;
    if (!nested) {
        members = bigMember;
        for (int i = 0; i < 200; ++i) {
            // Only the name changes. The offset stays 0, so all 200 records point at the one local
            // header, which still says big.txt.
            Member copy = big;
            copy.name = "copy" + QByteArray::number(i) + ".txt";
            records << copy;
        }
    } else {
        // The stored member's data are the deflated member, header and all.
        Member outer{"outer.bin", 0, crcOf(bigMember), quint32(bigMember.size()), quint32(bigMember.size()), 0};
        members = localHeader(outer) + bigMember;
        // The inner member's header starts where the outer data start: 30 fixed bytes plus the 9
        // of "outer.bin" make 39. Both records are true in themselves; only together do they claim
        // the same bytes.
        big.offset = quint32(localHeader(outer).size());
        records << outer << big;
    }
    writeAll(dir.filePath("bomb.zip"), withDirectory(members, records));

    ScriptedPrompter prompter;
    Zipper zipper(dir.filePath("bomb.zip"), "wb9", &prompter);
    QVERIFY(!zipper.ExtractFiles(QString(), dir.filePath("out")));
    QVERIFY2(zipper.errorString().contains("share their bytes"), qPrintable(zipper.errorString()));
    QCOMPARE(filesUnder(dir.path()), QStringList({"bomb.zip"}));
    QVERIFY(!zipper.isOpen());
}

void TstZipperExtract::declaredSizesMustFitTheDisk()
{
    QTemporaryDir dir;
    // Tiny members whose records each declare 4 GB, more in all than the disk has free.
    const qint64 free = QStorageInfo(dir.path()).bytesAvailable();
    // With 100 GB free the division gives 23, so 25 members declare about 107 GB. The upper limit
    // is the most that the 2-byte record count can hold.
    const int count = int(std::clamp<qint64>(free / 0xFFFFFFFFLL + 2, 2, 65535));
    QByteArray members;
    QList<Member> records;
    for (int i = 0; i < count; ++i) {
        Member m{"m" + QByteArray::number(i), 0, crcOf("x"), 1, 1, quint32(members.size())};
        members += localHeader(m) + "x";
        // The size is raised only after the local header was built, so that header still tells the
        // true 1 byte and the directory alone declares the maximum.
        m.size = 0xFFFFFFFFu;
        records << m;
    }
    writeAll(dir.filePath("big.zip"), withDirectory(members, records));
    ScriptedPrompter prompter;
    Zipper zipper(dir.filePath("big.zip"), "wb9", &prompter);
    QVERIFY(!zipper.ExtractFiles(QString(), dir.filePath("out")));
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.messages()[0].startsWith(QStringLiteral("Недостаточно места на диске")),
             qPrintable(prompter.messages()[0]));
    QCOMPARE(filesUnder(dir.path()), QStringList({"big.zip"}));
}

void TstZipperExtract::linksInTheTargetAreNotFollowed_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("pointsTo");
    QTest::newRow("folder") << "sub/a.txt"
                            << "sub"
                            << "elsewhere";
    QTest::newRow("file") << "a.txt"
                          << "a.txt"
                          << "elsewhere/victim";
    QTest::newRow("folder deeper down") << "sub/deeper/a.txt"
                                        << "sub/deeper"
                                        << "elsewhere";
}

void TstZipperExtract::linksInTheTargetAreNotFollowed()
{
    QFETCH(QString, member);
    QFETCH(QString, link);
    QFETCH(QString, pointsTo);
    QTemporaryDir dir;
    writeAll(dir.filePath("elsewhere/victim"), "victim");
    pythonZip(dir.filePath("p.zip"), {"first.txt", "first", member, "evil"});
    const QString out = dir.filePath("out");
    // Only the folders above the link are made: out for "sub", out/sub for "sub/deeper". The
    // link's own place must stay free or symlink() would fail.
    QDir().mkpath(QFileInfo(out + u'/' + link).absolutePath());
    QVERIFY(
        symlink(QFile::encodeName(dir.filePath(pointsTo)).constData(), QFile::encodeName(out + u'/' + link).constData())
        == 0);

    ScriptedPrompter prompter;
    Zipper zipper(dir.filePath("p.zip"), "wb9", &prompter);
    QVERIFY(!zipper.ExtractFiles(QString(), out));
    QCOMPARE(prompter.messages().size(), 1);
    // The message names the path of the link itself, so the user learns what stands in the way,
    // not just which member failed.
    QVERIFY2(prompter.messages()[0].contains(out + u'/' + link), qPrintable(prompter.messages()[0]));
    QVERIFY(!QFile::exists(out + "/first.txt")); // refused before anything was written

    // A member asked for by itself is refused as it is opened.
    Zipper single(dir.filePath("p.zip"), "wb9", &prompter);
    QVERIFY(single.OpenZip());
    QVERIFY(!single.ExtractFile(QString(), 2, out));
    QVERIFY2(single.errorString().contains("link"), qPrintable(single.errorString()));
    QCOMPARE(readAll(dir.filePath("elsewhere/victim")), QByteArray("victim"));
    QCOMPARE(filesUnder(dir.filePath("elsewhere")), QStringList({"victim"}));
    // The link must still be a link: replacing it with a real file or folder would also spare the
    // victim, but it would alter what was in the target.
    QVERIFY(QFileInfo(out + u'/' + link).isSymLink());
}

QTEST_GUILESS_MAIN(TstZipperExtract)
#include "tst_zipper_extract.moc"
