// Opening an archive: the end record, found by scanning back, and the central directory.
#include "core/archive/zipper.h"

#include "core/archive/zipper_bytes.h"

#include <QDir>
#include <QFileInfo>

namespace remit {

using namespace zipbytes;

bool Zipper::OpenZip(const QString &archive, int openMode)
{
    if (isOpen())
        return true;
    if (!archive.isEmpty())
        cArcFileName = withZipExtension(archive);
    if (!QFileInfo(cArcFileName).isFile()) {
        showError(QStringLiteral("Указанный архив (%1) не найден!").arg(QDir::toNativeSeparators(cArcFileName)));
        return false;
    }
    m_file.setFileName(cArcFileName);
    if (!m_file.open(openMode == 2 ? QIODevice::ReadWrite : QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(cArcFileName, m_file.errorString()));
    aoPathes = ArcPathes();
    if (!ReadPackListProperties()) {
        CloseZip();
        aoPathes = ArcPathes();
        return false;
    }
    return true;
}

qint64 Zipper::PostSignOffset()
{
    // Back from the last place an end record fits, block by block, down to the start of the file;
    // the first signature found is the end record (a trailing comment sits behind it).
    const qint64 last = m_file.size() - kEndSize;
    if (last < 0)
        return -1;
    qint64 blockEnd = last + 4; // one past the last signature byte that may start at `last`
    while (blockEnd > 3) {
        const qint64 blockStart = qMax<qint64>(0, blockEnd - kBlock);
        if (!m_file.seek(blockStart))
            return -1;
        const QByteArray block = m_file.read(blockEnd - blockStart);
        if (block.size() != blockEnd - blockStart)
            return -1;
        const qsizetype at = block.lastIndexOf(QByteArray(kEndSig, 4));
        if (at >= 0)
            return blockStart + at;
        if (blockStart == 0)
            break;
        blockEnd = blockStart + 3; // a signature may straddle two blocks
    }
    return -1;
}

bool Zipper::ReadPackListProperties()
{
    const QString damaged = QStringLiteral("%1 is no sound archive: ").arg(cArcFileName);
    PostHeaderOffset = PostSignOffset();
    if (PostHeaderOffset < 0 || !m_file.seek(PostHeaderOffset))
        return fail(damaged + QStringLiteral("no end record"));
    const QByteArray end = m_file.read(kEndSize);
    if (end.size() != kEndSize)
        return fail(damaged + QStringLiteral("the end record is cut short"));
    DiskNumStart = get16(end, 4);
    const int count = get16(end, 8);
    CentralDirSize = get32(end, 12);
    CentralDirOffset = get32(end, 16);
    ZipComment = decodeName(m_file.read(get16(end, 20)), 0);
    if (!m_file.seek(CentralDirOffset))
        return fail(damaged + QStringLiteral("no directory at its offset"));
    qint64 at = CentralDirOffset;
    for (int i = 0; i < count; ++i) {
        const QByteArray rec = m_file.read(kCentralSize);
        if (rec.size() != kCentralSize || !rec.startsWith(QByteArray(kCentralSig, 4)))
            return fail(damaged + QStringLiteral("directory record %1 is damaged").arg(i + 1));
        const int n = get16(rec, 28), e = get16(rec, 30), c = get16(rec, 32);
        const QByteArray rawName = m_file.read(n);
        const QByteArray extra = m_file.read(e);
        const QByteArray comment = m_file.read(c);
        if (rawName.size() != n || extra.size() != e || comment.size() != c)
            return fail(damaged + QStringLiteral("directory record %1 is cut short").arg(i + 1));
        const qint64 recordOffset = at;
        at += kCentralSize + n + e + c;
        const quint16 flags = get16(rec, 8);
        const QString name = decodeName(rawName, flags);
        if (name.isEmpty() || name.endsWith(u'/') || name.endsWith(u'\\'))
            continue; // folder entries are neither listed nor counted
        const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1;
        PackElementInfo entry;
        entry.PackByVersion = entry.PackNeedVersion = get16(rec, 4);
        // The flags are kept for the reader's own checks (encryption, UTF-8 names); the writer
        // uses its own.
        entry.BitFlags = flags;
        entry.CompMethod = get16(rec, 10);
        entry.setPackElementName(name.mid(cut));
        entry.PackElementPath = cut > 0 ? QString(name.left(cut)).replace(u'\\', u'/') : QString();
        entry.CRC = get32(rec, 16);
        entry.CompSize = get32(rec, 20);
        entry.UncompSize = get32(rec, 24);
        entry.DiskNumStart = get16(rec, 34);
        entry.ExtraField = decodeName(extra, 0);
        entry.FileComment = decodeName(comment, flags);
        entry.FileAttr = get16(rec, 36);
        entry.ExtFileAttr = get32(rec, 38);
        entry.Offset = get32(rec, 42);
        entry.EntryOffset = recordOffset;
        entry.storedRaw = rawName;
        aoPathes.entries << entry;
        aoPathes.nTotalUnCompSize += entry.UncompSize;
    }
    // The end record must follow the directory directly.
    if (m_file.read(4) != QByteArray(kEndSig, 4))
        return fail(damaged + QStringLiteral("the end record does not follow the directory"));
    if (aoPathes.nListALen() == 0)
        return fail(damaged + QStringLiteral("it holds no file"));
    return true;
}

qint64 Zipper::dataOffset(const PackElementInfo &entry)
{
    if (!m_file.seek(entry.Offset))
        return -1;
    const QByteArray h = m_file.read(kLocalSize);
    if (h.size() != kLocalSize || !h.startsWith(QByteArray(kLocalSig, 4)))
        return -1;
    // The member's own header gives the lengths in front of its data: other archivers store
    // different extra fields here and in the directory.
    const qint64 data = entry.Offset + kLocalSize + get16(h, 26) + get16(h, 28);
    return data + entry.CompSize <= m_file.size() ? data : -1;
}

} // namespace remit
