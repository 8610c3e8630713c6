/*
 * Turns a directory text and a mask text into a list of files, and formats sizes and captions for
 * it. list() splits both texts, resolves the directories, then walks them once per mask, with one
 * set of names already taken shared by the whole walk. megabytes() supplies the unit that the size
 * texts expect.
 */
#include "ui/dialogs/file_listing.h"

#include "platform/os/paths.h"
#include "platform/xbase/eval/like_pattern.h"
#include "platform/xbase/value.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace remit::file_listing {

QStringList splitDirectories(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList splitMasks(const QString &text)
{
    QStringList masks;
    for (const QString &piece : text.split(u',')) {
        if (const QString mask = piece.trimmed(); !mask.isEmpty())
            masks << mask;
    }
    return masks;
}

QString resolveDirectory(const QString &piece, const QString &baseDir)
{
    if (piece.trimmed().isEmpty())
        return {};
    const QString found = Paths(baseDir).findExisting(piece.trimmed());
    if (found.isEmpty() || !QFileInfo(found).isDir())
        return {};
    // cleanPath() drops a closing slash except at the root, so "/data/" and "/data" both end as
    // "/data/", while "/" does not become "//".
    QString dir = QDir::cleanPath(found);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString chooseDirectories(const QString &wanted, const QString &currentDir, const QString &baseDir)
{
    if (!wanted.trimmed().isEmpty()) {
        if (!resolveDirectory(wanted, baseDir).isEmpty())
            return wanted;
        for (const QString &piece : splitDirectories(wanted)) {
            if (!resolveDirectory(piece, baseDir).isEmpty())
                return wanted;
        }
    }
    // The fallback is returned without a test that it exists; list() resolves it again and skips
    // it if it is gone.
    QString current = currentDir;
    if (!current.endsWith(u'/'))
        current += u'/';
    return current;
}

bool maskMatches(const QString &mask, const QString &name)
{
    // Taken as an ordinary pattern, "*.*" would ask for a dot and miss a name such as README.
    if (mask == u"*.*" || mask == u"*")
        return true;
    const QString folded = name.toCaseFolded();
    return likeMatch(mask.toCaseFolded(), folded);
}

QList<ListedFile> list(const QString &directories, const QString &masks, const QString &baseDir)
{
    QList<ListedFile> files;
    QSet<QString> seen;
    QStringList dirs;
    // Resolved once, ahead of the mask loop. A piece that names no directory stays in the list as
    // an empty entry, which the loop must skip.
    for (const QString &piece : splitDirectories(directories))
        dirs << resolveDirectory(piece, baseDir);
    for (const QString &mask : splitMasks(masks)) {
        for (const QString &dir : dirs) {
            if (dir.isEmpty())
                continue;
            const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
            for (const QFileInfo &entry : entries) {
                if (!maskMatches(mask, entry.fileName()))
                    continue;
                // The key leaves out the directory, so one test drops both repeats: with masks
                // "*.txt,a*" the file a.txt is taken by the first mask and skipped by the second,
                // and an A.TXT in a later directory is skipped too.
                const QString key = entry.fileName().toCaseFolded();
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                const QDateTime modified = entry.lastModified();
                files << ListedFile{entry.fileName(),
                                    entry.size(),
                                    modified.date(),
                                    modified.time(),
                                    entry.isWritable() ? QStringLiteral("A") : QStringLiteral("RA"),
                                    dir};
            }
        }
    }
    return files;
}

double megabytes(qint64 bytes)
{
    // 1 536 000 bytes give 1.5. 500 bytes give about 0.00049, which rounds to 0 and is raised to
    // 0.001; an empty file ends the same way.
    const double size = roundHalfAway(double(bytes) / 1024.0 / 1000.0, 3);
    return size == 0 ? 0.001 : size;
}

QString sizeText(double megabytes)
{
    return QString::number(megabytes, 'f', 3).rightJustified(10, u' ');
}

QString totalLine(double megabytes, int count)
{
    const bool one = count % 10 == 1 && count != 11;
    return sizeText(megabytes) + QStringLiteral(" МБт в ") + QString::number(count) + QStringLiteral(" файл")
        + (one ? QStringLiteral("е") : QStringLiteral("ах"));
}

QString limitText(double maxSize)
{
    // Six decimals are printed first, so there is a point to stop the loop: "10.000000" shrinks to
    // "10." and then "10", keeping its own zero, and 2.5 ends as "2.5".
    QString text = QString::number(maxSize, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString caption(double maxSize)
{
    QString text = QStringLiteral("Выберите файлы");
    // A limit of zero or below means none, and the phrase is left out.
    if (maxSize > 0)
        text += QStringLiteral(" общим размером не более ") + limitText(maxSize) + QStringLiteral(" МБт.");
    return text;
}

bool isViewable(const QString &fileName, const QString &validExt)
{
    // The last dot counts: "a.tar.gz" has the extension GZ. A name without a dot, or ending in
    // one, has none and is not viewable.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    const QString ext = fileName.mid(dot + 1).toUpper();
    for (const QString &item : validExt.split(u',')) {
        // `ext` is in capitals and the comparison is exact, so the items must be in capitals too:
        // "TXT" accepts a.txt, "txt" does not.
        if (!item.trimmed().isEmpty() && item.trimmed() == ext)
            return true;
    }
    return false;
}

} // namespace remit::file_listing
