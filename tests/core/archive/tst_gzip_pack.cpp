// Single gzip streams: files and memos we pack are read by the system's gzip, files gzip packed are
// read by us, and damaged streams are refused without touching the target.

#include "core/archive/gzip_pack.h"
#include "core/logs/log_tables_packed.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace remit;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. A test that must
// tell the two apart asks QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check in a helper is recorded and leaves the helper only; the calling test carries on
// with its next line.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs the system's gzip; returns its exit code and stdout.
int gzip(const QStringList &args, QByteArray *out = nullptr, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral("gzip"), args);
    if (!input.isNull())
        p.write(input);
    // Closing the channel gives gzip its end of input. Without it, gzip reading from standard
    // input would wait until the 30 seconds below run out.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (out)
        *out = p.readAllStandardOutput();
    // A crash gives -1, which cannot be mistaken for the 0 the tests expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray sampleBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    // The seed is fixed, so the sample is the same in each run and a failure can be repeated.
    QRandomGenerator gen(42);
    // Bytes 0, 3, 6 and so on are random and the rest run through the letters a to g, so the data
    // compress, but not to almost nothing.
    for (int i = 0; i < size; ++i)
        b[i] = char(i % 3 == 0 ? gen.bounded(256) : 'a' + i % 7); // every byte value, some repeats
    return b;
}

} // namespace

class TstGzipPack : public QObject {
    Q_OBJECT
private slots:
    void packedFileIsReadByGzip_data();
    void packedFileIsReadByGzip();
    void gzipFileIsUnpacked();
    void damagedStreamIsRefused_data();
    void damagedStreamIsRefused();
    void memoRoundTrip();
    void archiveNames_data();
    void archiveNames();
    void archFileAddAndExt();
};

void TstGzipPack::packedFileIsReadByGzip_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content must still give a full gzip stream, with header and trailer, or the checks on
    // the first bytes below fail.
    QTest::newRow("empty") << QByteArray();
    // Cyrillic bytes above 0x7f and CR LF pairs must come back unchanged, with no text conversion
    // on the way.
    QTest::newRow("text 1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\nline two\r\n");
    QTest::newRow("binary, several chunks") << sampleBytes(700 * 1024);
}

void TstGzipPack::packedFileIsReadByGzip()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString source = dir.filePath("listing.tmp");
    const QString packed = dir.filePath("listing.zip");
    writeAll(source, content);
    QVERIFY(PackGZ(source, packed, "wb9"));

    const QByteArray bytes = readAll(packed);
    // The first two bytes mark a gzip stream and the third, 8, names deflate as its method.
    QCOMPARE(bytes.left(3), QByteArray("\x1f\x8b\x08"));
    QCOMPARE(int(quint8(bytes.at(8))), 2); // XFL 2: the slowest, tightest level
    // The -t run checks the CRC and length in the trailer; the -dc run after it gives the bytes to
    // compare with the source.
    QCOMPARE(gzip({"-t", packed}), 0);
    QByteArray unpacked;
    QCOMPARE(gzip({"-dc", packed}, &unpacked), 0);
    QCOMPARE(unpacked, content);
}

void TstGzipPack::gzipFileIsUnpacked()
{
    QTemporaryDir dir;
    const QByteArray first = sampleBytes(100000);
    const QByteArray second("second member\n");
    QByteArray one;
    QByteArray two;
    QCOMPARE(gzip({"-c"}, &one, first), 0);
    QCOMPARE(gzip({"-c"}, &two, second), 0);
    const QString packed = dir.filePath("two.gz");
    // Gzip members laid end to end form one valid stream that unpacks to their joined contents,
    // here 100000 + 14 bytes. A reader that stops after the first member would lose the last 14.
    writeAll(packed, one + two);

    const QString target = dir.filePath("out.$$$");
    writeAll(target, "an older, longer file that must be replaced whole");
    QVERIFY(UnPackGZ(packed, target));
    QCOMPARE(readAll(target), first + second);
    // The in-memory reader must give the same bytes as the file reader. value_or turns a refusal
    // into a readable mismatch.
    QCOMPARE(unpackGzBytes(one + two).value_or("<refused>"), first + second);
}

void TstGzipPack::damagedStreamIsRefused_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("cut short") << 0;
    QTest::newRow("trailer wrong") << 1;
    QTest::newRow("not gzip at all") << 2;
    QTest::newRow("empty file") << 3;
    // Only another gzip member may follow a member; gzip -d itself warns of what else it finds.
    QTest::newRow("bytes after the stream") << 4;
    QTest::newRow("zeros after the stream") << 5;
    QTest::newRow("a member, then a damaged one") << 6;
}

void TstGzipPack::damagedStreamIsRefused()
{
    QFETCH(int, damage);
    // Each row starts from a whole stream and spoils it in one way, so the refusal can come only
    // from that damage.
    QByteArray packed = packGzBytes(sampleBytes(50000));
    QVERIFY(!packed.isEmpty());
    switch (damage) {
    case 0: packed.chop(packed.size() / 2); break;
    // The last 8 bytes are the CRC and then the length, 4 bytes each, so size - 6 falls in the
    // CRC. XOR with a value other than 0 is sure to change the byte.
    case 1: packed[packed.size() - 6] = char(packed.at(packed.size() - 6) ^ 0x55); break;
    case 2: packed = "plain text, no gzip header here"; break;
    case 3: packed.clear(); break;
    case 4: packed += "appended by someone else"; break;
    case 5: packed += QByteArray(512, '\0'); break;
    // The copy lacks its last 9 bytes: the 8 of the trailer and one of the compressed data. The
    // first member is whole, so good output exists before the damage is met, and it must be thrown
    // away too.
    case 6: packed += packed.left(packed.size() - 9); break;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath("bad.zip");
    const QString target = dir.filePath("bad.$$$");
    writeAll(source, packed);
    // The target exists beforehand, so the test can see that a failed unpacking neither empties
    // nor replaces it.
    writeAll(target, "kept");
    QString why;
    QVERIFY(!UnPackGZ(source, target, &why));
    QVERIFY2(why.contains(source), qPrintable(why));
    QCOMPARE(readAll(target), QByteArray("kept"));
    // Refusal is an empty optional, not an empty array, because an empty array is a valid result.
    QVERIFY(!unpackGzBytes(packed).has_value());
}

void TstGzipPack::memoRoundTrip()
{
    const QByteArray content = sampleBytes(300000);
    const QByteArray packed = packGzBytes(content);
    QByteArray viaGzip;
    QCOMPARE(gzip({"-dc"}, &viaGzip, packed), 0);
    QCOMPARE(viaGzip, content);
    QCOMPARE(unpackGzBytes(packed).value_or("<refused>"), content);
    // A memo packed in memory holds the very bytes of the file zlib's gzip writer makes.
    QTemporaryDir dir;
    writeAll(dir.filePath("src"), content);
    QVERIFY(PackGZ(dir.filePath("src"), dir.filePath("src.gz"), "wb9"));
    // Equal bytes mean equal headers as well, so a time stamp or a file name written by just one
    // of the two ways would fail here.
    QCOMPARE(packed, readAll(dir.filePath("src.gz")));
    // Packing nothing and unpacking it gives a present but empty value, which differs from a
    // refusal.
    QCOMPARE(unpackGzBytes(packGzBytes({})).value_or("<refused>"), QByteArray());
}

void TstGzipPack::archiveNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("packed");
    QTest::addColumn<QString>("unpacked");
    QTest::newRow("tmp") << "TEMP\\x.tmp"
                         << "TEMP\\x.zip"
                         << "TEMP\\x.$$$";
    QTest::newRow("native") << "/opt/k/TEMP/err1.tmp"
                            << "/opt/k/TEMP/err1.zip"
                            << "/opt/k/TEMP/err1.$$$";
    QTest::newRow("no extension") << "TEMP/x"
                                  << "TEMP/x.zip"
                                  << "TEMP/x.$$$";
    // Only a point after the last slash starts an extension. Cutting at the last point of the
    // whole path would turn /a.b/x into /a.zip.
    QTest::newRow("point in a folder") << "/a.b/x"
                                       << "/a.b/x.zip"
                                       << "/a.b/x.$$$";
    // Only the last extension is replaced, so .tar stays.
    QTest::newRow("two points") << "x.tar.gz"
                                << "x.tar.zip"
                                << "x.tar.$$$";
}

void TstGzipPack::archiveNames()
{
    QFETCH(QString, file);
    QFETCH(QString, packed);
    QFETCH(QString, unpacked);
    QCOMPARE(forceExtension(file, "zip"), packed);
    // The unpacked name is made from the packed one, the same step that takes x.zip to x.$$$ in
    // the test below.
    QCOMPARE(forceExtension(packed, "$$$"), unpacked);
}

void TstGzipPack::archFileAddAndExt()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("x.tmp");
    writeAll(source, "status listing\r\n");
    // The function returns the name of the packed file, which lies beside the source with the
    // extension replaced.
    const QString packed = Arch_FileAdd(source);
    QCOMPARE(packed, dir.filePath("x.zip"));
    QCOMPARE(gzip({"-t", packed}), 0);
    const QString unpacked = Arch_FileExt(packed);
    QCOMPARE(unpacked, dir.filePath("x.$$$"));
    QCOMPARE(readAll(unpacked), QByteArray("status listing\r\n"));
    // The folders of the target are made.
    QVERIFY(UnPackGZ(packed, dir.filePath("new/deeper/x.$$$")));
    QCOMPARE(readAll(dir.filePath("new/deeper/x.$$$")), QByteArray("status listing\r\n"));

    // A missing source still gives the name; a caller loading it then loads nothing.
    const QString missing = Arch_FileAdd(dir.filePath("gone.tmp"));
    QCOMPARE(missing, dir.filePath("gone.zip"));
    // The returned name is no proof of success: no file is made, so a caller has to look for it on
    // disk.
    QVERIFY(!QFile::exists(missing));
}

QTEST_GUILESS_MAIN(TstGzipPack)
#include "tst_gzip_pack.moc"
