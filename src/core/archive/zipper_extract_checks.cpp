// What an archive must show before the first member is written: extraction writes each byte of
// the archive at most once and never more than the disk holds, and goes through no link.
#include "core/archive/zipper.h"

#include "platform/os/no_follow_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <vector>

namespace remit {

bool Zipper::readyToExtract(const QString &target)
{
    const QString root = QDir::cleanPath(QDir(target).absolutePath());
    // Records that point into one another's members would make a small package write its big
    // member again and again: 200 records on one 50 MB member fill a disk from 61 KB.
    struct Span {
        qint64 start;
        qint64 end;
        int number;
    };
    std::vector<Span> spans;
    qint64 declared = 0;
    for (int i = 1; i <= aoPathes.nListALen(); ++i) {
        const PackElementInfo &e = aoPathes.PackListInfo(i);
        const qint64 data = dataOffset(e);
        if (data < 0)
            return fail(QStringLiteral("%1 is no sound archive: the header of %2 is damaged")
                            .arg(cArcFileName, e.PackElementPath + e.PackElementName));
        spans.push_back({e.Offset, data + e.CompSize, i});
        declared += e.UncompSize;
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].start < spans[k - 1].end) {
            const PackElementInfo &a = aoPathes.PackListInfo(spans[k - 1].number);
            const PackElementInfo &b = aoPathes.PackListInfo(spans[k].number);
            return fail(
                QStringLiteral("%1 is no sound archive: the members %2 and %3 share their bytes")
                    .arg(cArcFileName, a.PackElementPath + a.PackElementName, b.PackElementPath + b.PackElementName));
        }
    }

    QString existing = root;
    while (!QFileInfo(existing).exists() && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    if (storage.isValid() && declared > storage.bytesAvailable()) {
        showError(QStringLiteral("Недостаточно места на диске для распаковки архива %1: нужно %2 байт, свободно %3")
                      .arg(QDir::toNativeSeparators(cArcFileName))
                      .arg(declared)
                      .arg(storage.bytesAvailable()));
        return false;
    }

    for (const PackElementInfo &e : aoPathes.entries) {
        const QString relative = safeTarget(e, target).mid(root.size() + 1);
        const QString link = NoFollowFile::linkOnTheWay(root, relative);
        if (!link.isEmpty()) {
            showError(QStringLiteral("Распаковка запрещена: %1 в папке распаковки является ссылкой")
                          .arg(QDir::toNativeSeparators(root + u'/' + link)));
            return false;
        }
    }
    return true;
}

} // namespace remit
