// Writing an archive: members in list order, then the central directory and the end record.
#include "core/archive/zipper.h"

#include "core/app/prompter.h"
#include "core/archive/zipper_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <zlib.h>

namespace remit {

using namespace zipbytes;

namespace {

// The compression level of a zlib open mode ("wb9" is 9); zlib's default without a digit.
int levelOf(const QString &mode)
{
    for (QChar c : mode)
        if (c.isDigit())
            return c.digitValue();
    return Z_DEFAULT_COMPRESSION;
}

QByteArray localHeader(int version, int flags, int method, const PackElementInfo &e, const QByteArray &name,
                       const QByteArray &extra)
{
    QByteArray h(kLocalSig, 4);
    put16(h, version);
    put16(h, flags);
    put16(h, method);
    put16(h, 0); // time and date are never stored
    put16(h, 0);
    put32(h, e.CRC);
    put32(h, e.CompSize);
    put32(h, e.UncompSize);
    put16(h, name.size());
    put16(h, extra.size());
    return h + name + extra;
}

// Lets the window events run, so that the progress window's Cancel is served between members.
bool cancelRequested(const Progress *progress)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return progress && progress->cancelled();
}

// Deflates the whole source into `out` exactly as zlib's gzip writer does at that level (15-bit
// window, memory level 8, default strategy, no flush before the end), without the gzip header
// and trailer. Counts the bytes read and their CRC.
bool deflateSource(QFile &in, QFileDevice &out, int level, PackElementInfo &e)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    QByteArray inBuf(kBlock, Qt::Uninitialized);
    QByteArray outBuf(kBlock, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 read = 0;
    qint64 written = 0;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        const qint64 n = in.read(inBuf.data(), kBlock);
        if (n < 0) {
            ok = false;
            break;
        }
        read += n;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(inBuf.constData()), uInt(n));
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            z.avail_out = uInt(kBlock);
            const int rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const qint64 have = kBlock - qint64(z.avail_out);
            if (have > 0 && out.write(outBuf.constData(), have) != have) {
                ok = false;
                break;
            }
            written += have;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The record holds what was packed, so a file that grew or shrank since it was listed still
    // gives a member that agrees with its record.
    e.CRC = quint32(crc);
    e.UncompSize = read;
    e.CompSize = written;
    return ok && read <= kMax32 && written <= kMax32;
}

} // namespace

bool Zipper::writeMember(QSaveFile &out, PackElementInfo &e, bool withFolders)
{
    const qint64 offset = out.pos();
    const QString stored = withFolders ? storedName(e) : e.PackElementName;
    const QByteArray name = e.storedRaw.isEmpty() ? encode1251(stored) : e.storedRaw;
    const QByteArray extra = encode1251(e.ExtraField);
    if (name.isNull() || extra.isNull())
        return fail(QStringLiteral("the name %1 holds characters the archive cannot store").arg(stored));
    if (name.size() > kMax16 || extra.size() > kMax16 || offset > kMax32)
        return fail(QStringLiteral("%1 does not fit into the archive format").arg(stored));
    e.Offset = offset;
    if (e.isFolder()) {
        e.CRC = 0;
        e.CompSize = 0;
        e.UncompSize = 0;
        const QByteArray h = localHeader(MadeBy, BitFlags, CompMethod, e, name, extra);
        return out.write(h) == h.size();
    }
    QFile in(e.sourceFile.isEmpty() ? e.PackElementPath + e.PackElementName : e.sourceFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(in.fileName(), in.errorString()));
    // The header goes first with the sizes still unknown; they are filled in once the data are
    // written, so the whole file never has to be held or packed twice.
    QByteArray h = localHeader(MadeBy, BitFlags, CompMethod, e, name, extra);
    if (out.write(h) != h.size() || !deflateSource(in, out, levelOf(cPackMethod), e))
        return fail(in.error() != QFileDevice::NoError
                        ? QStringLiteral("cannot read %1: %2").arg(in.fileName(), in.errorString())
                        : e.UncompSize > kMax32 || e.CompSize > kMax32
                        ? QStringLiteral("%1 is too big for the archive format").arg(in.fileName())
                        : QStringLiteral("cannot write %1: %2").arg(cArcFileName, out.errorString()));
    const qint64 end = out.pos();
    QByteArray sizes;
    put32(sizes, e.CRC);
    put32(sizes, e.CompSize);
    put32(sizes, e.UncompSize);
    if (!out.seek(offset + 14) || out.write(sizes) != sizes.size() || !out.seek(end))
        return fail(QStringLiteral("cannot write %1: %2").arg(cArcFileName, out.errorString()));
    return true;
}

bool Zipper::writeCentralDirsAndPostHeader(QFileDevice &out)
{
    CentralDirOffset = out.pos();
    QByteArray dir;
    for (const PackElementInfo &e : aoPathes.entries) {
        const QByteArray name = e.storedRaw.isEmpty() ? encode1251(storedName(e)) : e.storedRaw;
        const QByteArray extra = encode1251(e.ExtraField);
        const QByteArray comment = encode1251(e.FileComment);
        if (name.isNull() || extra.isNull() || comment.isNull() || comment.size() > kMax16)
            return false;
        dir += QByteArray(kCentralSig, 4);
        put16(dir, MadeBy);
        put16(dir, MadeBy);
        put16(dir, BitFlags | (e.BitFlags & 0x800));
        put16(dir, CompMethod);
        put16(dir, 0);
        put16(dir, 0);
        put32(dir, e.CRC);
        put32(dir, e.CompSize);
        put32(dir, e.UncompSize);
        put16(dir, name.size());
        put16(dir, extra.size());
        put16(dir, comment.size());
        put16(dir, DiskNumStart);
        put16(dir, e.FileAttr);
        put32(dir, 0);
        put32(dir, e.Offset);
        dir += name + extra + comment;
    }
    const QByteArray comment = encode1251(ZipComment);
    PostHeaderOffset = CentralDirOffset + dir.size();
    CentralDirSize = dir.size();
    if (comment.isNull() || comment.size() > kMax16 || aoPathes.nListALen() > kMax16 || PostHeaderOffset > kMax32)
        return false;
    QByteArray end(kEndSig, 4);
    put16(end, 0);
    put16(end, 0);
    put16(end, aoPathes.nListALen());
    put16(end, aoPathes.nListALen());
    put32(end, CentralDirSize);
    put32(end, CentralDirOffset);
    put16(end, comment.size());
    end += comment;
    dir += end;
    return out.write(dir) == dir.size();
}

bool Zipper::CreateNewZip(const QString &archive, const QString &packMode, bool deleteSources, bool withFolders)
{
    if (aoPathes.entries.isEmpty()) {
        showError(QStringLiteral("Необходимые файлы по указанному пути отсутствуют!"));
        return false;
    }
    if (!archive.isEmpty())
        cArcFileName = withZipExtension(archive);
    if (!packMode.isEmpty())
        cPackMethod = packMode;
    CloseZip();
    if (withFolders) {
        QList<PackElementInfo> withDirs;
        QStringList seen;
        for (const PackElementInfo &e : aoPathes.entries) {
            if (!e.PackElementPath.isEmpty() && !seen.contains(e.PackElementPath)) {
                seen << e.PackElementPath;
                if (!e.isFolder())
                    withDirs << PackElementInfo::folderEntry(e.PackElementPath);
            }
            withDirs << e;
        }
        aoPathes.entries = withDirs;
    }
    // Names are stored in lower case: two files whose names differ only in case would become one
    // member name, and extracting would keep just one of them.
    QHash<QString, const PackElementInfo *> byName;
    for (const PackElementInfo &e : aoPathes.entries) {
        if (e.isFolder())
            continue;
        const QString stored = (withFolders ? storedName(e) : e.PackElementName).toLower();
        if (const PackElementInfo *other = byName.value(stored)) {
            const auto source = [](const PackElementInfo &x) {
                return QDir::toNativeSeparators(x.sourceFile.isEmpty() ? x.PackElementPath + x.PackElementName
                                                                       : x.sourceFile);
            };
            showError(QStringLiteral("Файлы %1 и %2 различаются только регистром букв и не могут быть "
                                     "помещены в один архив")
                          .arg(source(*other), source(e)));
            return false;
        }
        byName.insert(stored, &e);
    }
    // Written beside the old archive and renamed over it at the end: Cancel or a failure leaves
    // no new file and an older archive of that name untouched.
    QSaveFile out(cArcFileName);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(cArcFileName, out.errorString()));
    const QString caption = QStringLiteral("Архивирование ...");
    std::unique_ptr<Progress> progress =
        m_prompter ? m_prompter->progress(caption, qMax<qint64>(aoPathes.nTotalUnCompSize, 1), true) : nullptr;
    qint64 done = 0;
    for (PackElementInfo &e : aoPathes.entries) {
        if (cancelRequested(progress.get())) {
            out.cancelWriting();
            return fail(QStringLiteral("packing cancelled"));
        }
        if (progress) {
            progress->setValue(done);
            const QString source = e.sourceFile.isEmpty() ? e.PackElementPath + e.PackElementName : e.sourceFile;
            progress->setText(caption + source.right(27));
        }
        e.PackElementPath.replace(u'\\', u'/');
        if (!writeMember(out, e, withFolders)) {
            out.cancelWriting();
            return false;
        }
        done += e.UncompSize;
        if (progress)
            progress->setValue(done);
    }
    if (!writeCentralDirsAndPostHeader(out) || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(cArcFileName, out.errorString()));
    // Sources go only once the archive holding them is safely on disk.
    if (deleteSources)
        for (const PackElementInfo &e : aoPathes.entries)
            if (!e.isFolder())
                QFile::remove(e.sourceFile.isEmpty() ? e.PackElementPath + e.PackElementName : e.sourceFile);
    return true;
}

} // namespace remit
