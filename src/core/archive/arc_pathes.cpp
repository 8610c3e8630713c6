/*
 * Keeps an ordered list of archive entries, filling it from files on disk and finding, changing or
 * removing entries by name, number or mask. Masks are split, normalized and matched against the
 * disk folder, and each file found goes through listFile, which skips duplicates, picks the
 * position and adds the size to nTotalUnCompSize. Removal by name or mask ends in RemoveFile(int),
 * which takes the size off again, so the total stays right only while files enter and leave by
 * these two ways. Lookups compare text exactly, so callers must pass folders and names in the form
 * the entries hold, lower case with "/" for listed files.
 */
#include "core/archive/arc_pathes.h"

#include "core/app/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace remit {

namespace {

// The plain files of `folder` that `mask` matches, in name order as the platform's folder listing
// gives them. Case is ignored as on the platform, and "*.*" matches names without a point too.
QFileInfoList listFolder(const QString &folder, const QString &mask)
{
    const QString filter = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    // QDir ignores case in name filters unless told otherwise, so the lower case masks of
    // NormalizeMask still find "A.DBF". An empty folder means the current one.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return dir.entryInfoList({filter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Keeps the closing "/" so that the result compares equal to PackElementPath: "c:\data\a.dbf"
// gives "c:/data/", a bare "a.dbf" gives an empty folder.
QString folderOf(const QString &fullName)
{
    const QString slashed = QString(fullName).replace(u'\\', u'/');
    const qsizetype cut = slashed.lastIndexOf(u'/');
    return cut < 0 ? QString() : slashed.left(cut + 1);
}

QString nameOf(const QString &fullName)
{
    const QString slashed = QString(fullName).replace(u'\\', u'/');
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return slashed.mid(slashed.lastIndexOf(u'/') + 1);
}

} // namespace

QString ArcPathes::NormalizePath(const QString &folder)
{
    // Without this test an empty folder would become "/", the root, instead of staying a bare
    // name's empty folder.
    if (folder.isEmpty())
        return {};
    QString path = folder.toLower().replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString ArcPathes::NormalizeMask(const QString &mask)
{
    const QString lower = mask.toLower();
    return lower.contains(u'.') ? lower : QStringLiteral("*.") + lower;
}

QStringList ArcPathes::StringTokenizer(const QString &text)
{
    QStringList pieces;
    QString piece;
    const QString separators = QStringLiteral(",;:!?|");
    // The loop runs one step past the last character so that the final piece is flushed like the
    // others. "dbf,txt" gives two pieces; "dbf;;txt" gives only "dbf", because the second ";"
    // meets an empty piece and ends the scan. Empty text or a leading separator gives no pieces.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !separators.contains(text[i])) {
            piece += text[i];
            continue;
        }
        if (piece.isEmpty())
            break;
        pieces << piece;
        piece.clear();
    }
    return pieces;
}

QStringList ArcPathes::AllPathes() const
{
    QStringList folders;
    for (const PackElementInfo &e : entries)
        if (!folders.contains(e.PackElementPath))
            folders << e.PackElementPath;
    return folders;
}

bool ArcPathes::AddNewPathMask(const QString &folder, const QString &masks)
{
    const int before = nListALen();
    const QStringList pieces = StringTokenizer(masks.isEmpty() ? QStringLiteral("*") : masks);
    for (const QString &piece : pieces)
        if (!AddFilesForPathMask(folder, NormalizeMask(piece)))
            return false;
    // Compares counts because AddFilesForPathMask reports matches, not additions: a mask whose
    // files are all listed already passes the loop, yet the call returns false.
    return nListALen() > before;
}

bool ArcPathes::AddFilesForPathMask(const QString &folder, const QString &mask)
{
    const QFileInfoList files = listFolder(folder, mask);
    // The disk is searched with the folder in its own case, since Linux paths are case sensitive,
    // while the entries get the normalized form that lookups compare.
    for (const QFileInfo &file : files)
        listFile(file, NormalizePath(folder));
    return !files.isEmpty();
}

bool ArcPathes::AddFile(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return false;
    return listFile(file, NormalizePath(folderOf(fileName)));
}

// The caller must pass `folder` already normalized, as it is compared and stored unchanged. False
// means a duplicate, and then neither the list nor the total has changed.
bool ArcPathes::listFile(const QFileInfo &file, const QString &folder)
{
    const QString name = file.fileName().toLower();
    // The same file matched twice is listed once. Another file whose name differs only in case
    // is listed too: the archive would store both under one name, which packing then refuses.
    for (const PackElementInfo &e : entries)
        if (e.PackElementPath == folder && e.PackElementName == name
            && (e.sourceFile.isEmpty() || e.sourceFile == file.filePath()))
            return false;
    PackElementInfo entry;
    entry.setPackElementName(name);
    entry.PackElementPath = folder;
    entry.sourceFile = file.filePath();
    entry.UncompSize = file.size();
    const QDateTime modified = file.lastModified();
    entry.ModLastDate = modified.date();
    entry.ModLastTime = modified.time().toString(QStringLiteral("HH:mm:ss"));
    // ExistFilePath counts from 1 and the list from 0. If the folder's first entry is number 2,
    // the new one is inserted at index 1 and becomes number 2 itself, pushing the older one to 3.
    // A folder entry made by AddDir counts as an entry of its folder here.
    const int first = ExistFilePath(folder);
    if (first > 0)
        entries.insert(first - 1, entry);
    else
        entries.append(entry);
    nTotalUnCompSize += entry.UncompSize;
    return true;
}

void ArcPathes::AddDir(const QString &folder, int position)
{
    // Positions outside the list are pulled to its ends: with 3 entries, position 0 gives index 0
    // and position 99 gives index 3, an append. The total needs no change, as a folder entry has
    // size 0.
    const qsizetype at = qBound(qsizetype(0), qsizetype(position - 1), entries.size());
    entries.insert(at, PackElementInfo::folderEntry(NormalizePath(folder)));
}

// Number of the first entry in `folder`, compared as it stands, so the argument must already be
// normalized.
int ArcPathes::ExistFilePath(const QString &folder) const
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].PackElementPath == folder)
            return int(i + 1);
    return 0;
}

bool ArcPathes::RemoveFile(int number)
{
    if (number < 1 || number > nListALen())
        return false;
    // The size must be read before removeAt, after which this index belongs to the next entry.
    nTotalUnCompSize -= entries[number - 1].UncompSize;
    entries.removeAt(number - 1);
    return true;
}

bool ArcPathes::RemoveFile(const QString &name, const QString &folder)
{
    // Returns at the first match, so the loop never goes on over the shifted list. Where two
    // entries share folder and name, one call drops only the first.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].PackElementName == name && entries[i].PackElementPath == folder)
            return RemoveFile(int(i + 1));
    return false;
}

bool ArcPathes::DelFilesForPathMask(const QString &folder, const QString &mask)
{
    const QString path = NormalizePath(folder);
    if (ExistFilePath(path) == 0)
        return false;
    const int before = nListALen();
    // The names come from the disk, not from the list, so an entry whose file has since been
    // deleted or renamed there stays listed. The mask is taken whole here; RemovePathMask does the
    // splitting.
    for (const QFileInfo &file : listFolder(folder, NormalizeMask(mask)))
        RemoveFile(file.fileName().toLower(), path);
    return nListALen() < before;
}

void ArcPathes::RemovePathMask(const QString &folder, const QString &masks)
{
    // Results are ignored, so unlike AddNewPathMask a mask that matches nothing does not stop
    // those after it. Empty `masks` gives no pieces and removes nothing.
    for (const QString &piece : StringTokenizer(masks))
        DelFilesForPathMask(folder, piece);
}

void ArcPathes::PrintListInfo(Prompter &prompter) const
{
    QStringList lines;
    for (const PackElementInfo &e : entries)
        lines << e.PackElementPath + e.PackElementName;
    prompter.message(lines.join(u'\n'), 64, QStringLiteral("Информация об архиве (файлы)"));
}

int ArcPathes::FileExist(const QString &fullName) const
{
    const QString folder = folderOf(fullName);
    const QString name = nameOf(fullName);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].PackElementPath == folder && entries[i].PackElementName == name)
            return int(i + 1);
    return 0;
}

bool ArcPathes::ChangeFilePath(const QString &fileName, const QString &newFolder)
{
    // Zero makes findEntry search by name.
    int number = 0;
    PackElementInfo *entry = findEntry(fileName, number);
    if (!entry)
        return false;
    // Only the slashes are normalized, not the case: "New\Sub" becomes "New/Sub/", and later
    // lookups must spell it that way. The entry keeps its place in the list, even if other entries
    // of the new folder stand elsewhere.
    entry->PackElementPath = QString(newFolder).replace(u'\\', u'/');
    if (!entry->PackElementPath.endsWith(u'/'))
        entry->PackElementPath += u'/';
    return true;
}

PackElementInfo *ArcPathes::findEntry(const QString &fileName, int &number)
{
    if (number == 0)
        number = FileExist(fileName);
    // The range test also covers a failed search, which leaves `number` at 0. The pointer goes
    // into the list's own storage, so it must not be kept across an insert or a removal.
    return number >= 1 && number <= nListALen() ? &entries[number - 1] : nullptr;
}

// A number other than 0 picks the entry and `fileName` is then ignored. The setters below work the
// same way; `number` is a copy in each, so the number findEntry writes back does not reach their
// callers.
bool ArcPathes::SetFileComment(const QString &fileName, const QString &value, int number)
{
    PackElementInfo *e = findEntry(fileName, number);
    return e ? (e->FileComment = value, true) : false;
}

bool ArcPathes::SetNewElementName(const QString &fileName, const QString &value, int number)
{
    PackElementInfo *e = findEntry(fileName, number);
    return e ? (e->NewPackElementName = value, true) : false;
}

bool ArcPathes::SetUpdateFlag(const QString &fileName, bool value, int number)
{
    PackElementInfo *e = findEntry(fileName, number);
    return e ? (e->NeedInUpdate = value, true) : false;
}

bool ArcPathes::SetExtraField(const QString &fileName, const QString &value, int number)
{
    PackElementInfo *e = findEntry(fileName, number);
    return e ? (e->ExtraField = value, true) : false;
}

} // namespace remit
