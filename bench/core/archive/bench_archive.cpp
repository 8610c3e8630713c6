// What packing and extracting a base folder costs against Info-ZIP's zip -9 / unzip, extracting
// the 48 small tables of a database archive against unzip, and packing one file against gzip -9,
// in the same run on the same files. The folder (about 100 MB of tables and memo files) is
// generated in a temporary folder first. Ratios above 1 mean we are slower. Our extraction puts
// each member in place only once it is whole and on the disk; unzip writes in place and syncs
// nothing, so its figure is the floor.
#include "core/archive/gzip_pack.h"
#include "core/archive/zipper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace remit;

namespace {

constexpr int Runs = 5;

// Rows of a table: fixed-width records of names, codes, sums and dates in code page 1251, as the
// transfer and reference tables hold them.
QByteArray tableBytes(qint64 size, quint32 seed)
{
    static const char *const words[] = {"\xc8\xe2\xe0\xed\xee\xe2",
                                        "\xcf\xe5\xf2\xf0\xee\xe2",
                                        "\xd1\xe8\xe4\xee\xf0\xee\xe2",
                                        "\xcc\xe8\xed\xf1\xea",
                                        "\xc3\xee\xec\xe5\xeb\xfc",
                                        "\xf3\xeb.",
                                        "\xe4."};
    QRandomGenerator gen(seed);
    QByteArray out(512, '\0'); // a header's worth
    out.reserve(size);
    while (out.size() < size) {
        QByteArray row(" ");
        row += QByteArray::number(gen.bounded(1000000)).rightJustified(10, ' ');
        for (int w = 0; w < 3; ++w)
            row += QByteArray(words[gen.bounded(7)]).leftJustified(20, ' ');
        row += QByteArray::number(gen.bounded(100000000) / 100.0, 'f', 2).rightJustified(14, ' ');
        row += "2026" + QByteArray::number(1 + gen.bounded(12)).rightJustified(2, '0')
            + QByteArray::number(1 + gen.bounded(28)).rightJustified(2, '0');
        row += QByteArray(4, char(gen.bounded(256)));
        out += row;
    }
    out.truncate(size);
    return out;
}

// A memo file: blocks of text and of already packed data (gzip memos do not shrink again).
QByteArray memoBytes(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray out(512, '\0');
    out.reserve(size);
    while (out.size() < size) {
        QByteArray block(64, '\0');
        if (gen.bounded(3) == 0) {
            QByteArray noise(2000 + gen.bounded(6000), Qt::Uninitialized);
            for (char &c : noise)
                c = char(gen.bounded(256));
            block += noise;
        } else {
            block += tableBytes(3000 + gen.bounded(8000), gen.generate()).mid(512);
        }
        out += block;
    }
    out.truncate(size);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

qint64 medianNs(const std::function<bool()> &job)
{
    std::vector<qint64> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!job()) {
            std::fprintf(stderr, "bench_archive: a run failed\n");
            return -1;
        }
        times.push_back(t.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool runTool(const QString &program, const QStringList &args, const QString &dir, const QString &stdoutFile = {})
{
    QProcess p;
    p.setWorkingDirectory(dir);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void row(const char *what, qint64 ours, qint64 theirs, qint64 oursSize, qint64 theirsSize)
{
    std::printf("%-28s %10.1f ms %10.1f ms %8.2f %12lld %12lld %8.3f\n", what, ours / 1e6, theirs / 1e6,
                double(ours) / double(theirs), qlonglong(oursSize), qlonglong(theirsSize),
                double(oursSize) / double(theirsSize));
}

} // namespace

int main()
{
    QTemporaryDir tmp;
    const QString base = tmp.filePath("BASE");
    QDir().mkpath(base);
    // About 100 MB: large transfer tables and memos, and many small reference tables.
    qint64 total = 0;
    const qint64 big[] = {30, 18, 12, 8};
    for (int i = 0; i < 4; ++i) {
        const QByteArray t = tableBytes(big[i] << 20, 100 + i);
        const QByteArray m = memoBytes((big[i] << 20) / 4, 200 + i);
        writeFile(QStringLiteral("%1/v2%2.dbf").arg(base).arg(i), t);
        writeFile(QStringLiteral("%1/v2%2.fpt").arg(base).arg(i), m);
        total += t.size() + m.size();
    }
    for (int i = 0; total < (100 << 20); ++i) {
        const QByteArray t = tableBytes(200000 + 37000 * (i % 13), 300 + i);
        writeFile(QStringLiteral("%1/s%2.dbf").arg(base).arg(i, 2, 10, QLatin1Char('0')), t);
        total += t.size();
    }
    std::printf("folder: %lld bytes in %lld files; median of %d runs\n", qlonglong(total),
                qlonglong(QDir(base).entryList(QDir::Files).size()), Runs);
    std::printf("%-28s %13s %13s %8s %12s %12s %8s\n", "job", "ours", "theirs", "ratio", "our size", "their size",
                "ratio");

    const QString ourZip = tmp.filePath("ours.zip");
    const QString theirZip = tmp.filePath("theirs.zip");
    const qint64 packOurs = medianNs([&] {
        Zipper zipper(ourZip);
        if (!zipper.aoPathes.AddNewPathMask(base + u'/', QStringLiteral("*")))
            return false;
        zipper.DirMain = base + u'/';
        return zipper.CreateNewZip(QString(), QString(), false, true);
    });
    const qint64 packTheirs = medianNs([&] {
        QFile::remove(theirZip);
        return runTool(QStringLiteral("zip"), {"-9", "-r", "-q", theirZip, "."}, base);
    });
    row("pack folder (zip -9 -r)", packOurs, packTheirs, QFileInfo(ourZip).size(), QFileInfo(theirZip).size());

    const QString ourOut = tmp.filePath("out-ours");
    const QString theirOut = tmp.filePath("out-theirs");
    const qint64 unpackOurs = medianNs([&] {
        Zipper zipper(ourZip);
        return zipper.ExtractFiles(QString(), ourOut + u'/');
    });
    const qint64 unpackTheirs = medianNs([&] {
        return runTool(QStringLiteral("unzip"), {"-q", "-o", theirZip, "-d", theirOut}, tmp.path());
    });
    row("extract folder (unzip)", unpackOurs, unpackTheirs, total, total);

    // A database archive: the small reference tables, 2 to 120 KB each.
    const QString small = tmp.filePath("SMALL");
    QDir().mkpath(small);
    qint64 smallTotal = 0;
    for (int i = 0; i < 48; ++i) {
        const QByteArray t = tableBytes(2000 + (i * 7919) % 118000, 500 + i);
        writeFile(QStringLiteral("%1/v%2.dbf").arg(small).arg(i, 2, 10, QLatin1Char('0')), t);
        smallTotal += t.size();
    }
    const QString ourSmall = tmp.filePath("small-ours.zip");
    const QString theirSmall = tmp.filePath("small-theirs.zip");
    {
        Zipper zipper(ourSmall);
        zipper.aoPathes.AddNewPathMask(small + u'/', QStringLiteral("*"));
        zipper.DirMain = small + u'/';
        zipper.CreateNewZip(QString(), QString(), false, true);
    }
    runTool(QStringLiteral("zip"), {"-9", "-r", "-q", theirSmall, "."}, small);
    const qint64 smallOurs = medianNs([&] {
        Zipper zipper(ourSmall);
        return zipper.ExtractFiles(QString(), tmp.filePath("small-out-ours") + u'/');
    });
    const qint64 smallTheirs = medianNs([&] {
        return runTool(QStringLiteral("unzip"), {"-q", "-o", theirSmall, "-d", tmp.filePath("small-out-theirs")},
                       tmp.path());
    });
    row("extract 48 small (unzip)", smallOurs, smallTheirs, smallTotal, smallTotal);

    const QString source = base + QStringLiteral("/v20.dbf");
    const qint64 gzOurs = medianNs([&] { return PackGZ(source, tmp.filePath("ours.gz"), "wb9"); });
    const qint64 gzTheirs = medianNs([&] {
        return runTool(QStringLiteral("gzip"), {"-9", "-c", source}, tmp.path(), tmp.filePath("theirs.gz"));
    });
    row("gzip one file (gzip -9)", gzOurs, gzTheirs, QFileInfo(tmp.filePath("ours.gz")).size(),
        QFileInfo(tmp.filePath("theirs.gz")).size());
    return 0;
}
