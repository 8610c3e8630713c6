// Changing an archive: a member is removed or replaced by writing the archive anew beside the old
// one (the other members copied as they are) and renaming it over the old one, so a failure half
// way leaves the old archive whole. Folder entries are not carried over.
#include "core/archive/zipper.h"

#include "core/archive/zipper_bytes.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

namespace remit {

using namespace zipbytes;

// ExcludeFile and UpdateFile both end here, with the archive open in m_file and its list read.
// Kept members are copied to a QSaveFile, `added` is packed behind them, and the directory is
// written last from the new offsets. Leaving before commit() discards the temporary file. On
// success the archive is closed and aoPathes describes the new file.
bool Zipper::rewrite(int skip, PackElementInfo *added)
{
    QSaveFile out(cArcFileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QList<PackElementInfo> kept;
    qint64 total = 0;
    for (int i = 1; i <= aoPathes.nListALen(); ++i) {
        if (i == skip)
            continue;
        PackElementInfo e = aoPathes.PackListInfo(i);
        // dataOffset() reads the local header and moves the file position, so the copy has to seek
        // back to the member's start.
        const qint64 data = dataOffset(e);
        if (data < 0 || !m_file.seek(e.Offset))
            return false;
        const qint64 newOffset = out.pos();
        QByteArray buf;
        // Header, name, extra field and packed data go over in one run: a 30-byte header, an
        // 8-byte name, no extra field and 100 packed bytes give 138. An empty read ends the copy
        // as a failure, as `left` would otherwise never shrink.
        for (qint64 left = data - e.Offset + e.CompSize; left > 0; left -= buf.size()) {
            buf = m_file.read(qMin<qint64>(left, kBlock));
            if (buf.isEmpty() || out.write(buf) != buf.size())
                return false;
        }
        e.Offset = newOffset;
        kept << e;
        total += e.UncompSize;
    }
    // A replaced member moves to the end of the archive and of the list, so numbers taken before
    // the call no longer hold.
    if (added) {
        if (!writeMember(out, *added, true))
            return false;
        kept << *added;
        total += added->UncompSize;
    }
    CloseZip();
    // The directory writer is handed only the output file and takes its entries from aoPathes, so
    // the new list must be in place first. The old one returns if the directory or the commit
    // fails.
    const ArcPathes before = aoPathes;
    aoPathes.entries = kept;
    aoPathes.nTotalUnCompSize = total;
    if (!writeCentralDirsAndPostHeader(out) || !out.commit()) {
        aoPathes = before;
        return false;
    }
    return true;
}

// Only the first member with this bare name goes; one of the same name in another folder stays.
bool Zipper::ExcludeFile(const QString &fileName, bool)
{
    if (!OpenZip(QString(), 2))
        return false;
    int number = 0;
    if (!ElementInfo(fileName, number))
        return false;
    return rewrite(number, nullptr);
}

// Gives false for a missing file or a folder before the archive is touched.
bool Zipper::UpdateFile(const QString &fileName, bool)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return false;
    PackElementInfo entry;
    entry.setPackElementName(file.fileName().toLower());
    entry.PackElementPath = ArcPathes::NormalizePath(file.absolutePath());
    entry.sourceFile = file.filePath();
    entry.UncompSize = file.size();
    // With no archive on disk yet, the file becomes the sole entry of a new one, without folder
    // entries.
    if (!QFileInfo(cArcFileName).isFile()) {
        aoPathes = ArcPathes();
        aoPathes.entries << entry;
        aoPathes.nTotalUnCompSize = entry.UncompSize;
        return CreateNewZip(QString(), QString(), false, false);
    }
    if (!OpenZip(QString(), 2))
        return false;
    // Members count from 1, so 0 makes rewrite() skip none and just add.
    int number = 0;
    if (const PackElementInfo *old = ElementInfo(entry.PackElementName, number)) {
        // The new packing keeps the old member's place in the folders of the archive.
        entry.storedRaw = old->storedRaw;
        // Bit 11 tells how the bytes in storedRaw are decoded, so the two are taken over together.
        // The other bits described the old packing: 0x0808 becomes 0x0800.
        entry.BitFlags = old->BitFlags & 0x800;
    }
    return rewrite(number, &entry);
}

bool Zipper::PrintPackListInfo(const QString &reportFile)
{
    const bool wasOpen = isOpen();
    if (!wasOpen && !OpenZip())
        return false;
    const qint64 position = m_file.pos();
    // By default the report lands beside the archive: a.zip gives a.zip_structure.txt.
    QFile report(reportFile.isEmpty() ? cArcFileName + QStringLiteral("_structure.txt") : reportFile);
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList lines;
    lines << QStringLiteral("Общий размер файла - %1").arg(m_file.size())
          << QStringLiteral("Смещение центральной директории - 0x") + Dec2Hex(quint64(CentralDirOffset))
          << QStringLiteral("Число входов - %1").arg(aoPathes.nListALen())
          << QStringLiteral("Смещение завершающего заголовка - 0x") + Dec2Hex(quint64(PostHeaderOffset));
    if (!ZipComment.isEmpty())
        lines << QStringLiteral("Общий комментарий архива - '") + ZipComment + u'\'';
    lines << QString() << QString();
    for (const PackElementInfo &e : aoPathes.entries) {
        const QString head = QStringLiteral("Точка входа: ") + e.PackElementPath + e.PackElementName;
        // The CRC is padded to eight digits, while Dec2Hex pads only to an even count: 0x1A2B
        // shows as 00001A2B here and as 1A2B for an offset.
        lines << head << QString(head.size(), u'-') << QStringLiteral("Размер сжатого файла - %1").arg(e.CompSize)
              << QStringLiteral("Размер нормального файла - %1").arg(e.UncompSize)
              << QStringLiteral("Контрольная сумма - 0x")
                + QStringLiteral("%1").arg(e.CRC, 8, 16, QLatin1Char('0')).toUpper()
              << QStringLiteral("Смещение в центральной директории - 0x") + Dec2Hex(quint64(e.EntryOffset))
              << QStringLiteral("Смещение файла в архиве - 0x") + Dec2Hex(quint64(e.Offset));
        if (!e.ExtraField.isEmpty())
            lines << QStringLiteral("Значение экстра-поля - '") + e.ExtraField + u'\'';
        if (!e.FileComment.isEmpty())
            lines << QStringLiteral("Комментарий к файлу - '") + e.FileComment + u'\'';
        lines << QString();
    }
    QStringEncoder encoder("windows-1251");
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += encoder.encode(line + QStringLiteral("\r\n"));
    const bool written = report.write(bytes) == bytes.size();
    m_file.seek(position);
    return written;
}

} // namespace remit
