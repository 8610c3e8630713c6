#pragma once

#include "core/archive/pack_element_info.h"

#include <QList>
#include <QStringList>

class QFileInfo;

namespace remit {

class Prompter;

// The ordered entry list of one archive: callers list files from disk into it before an archive is
// written and read it after one is extracted. The list order is the member order.
//
// Ordering rule: a file listed from disk goes in front of the first entry of its folder, or at the
// end when its folder has none yet. So one folder's files stand together, in the reverse of the
// order they were listed in.
//
// Entry numbers are counted from 1 as the callers count them; 0 means "none".
class ArcPathes {
public:
    QList<PackElementInfo> entries;
    qint64 nTotalUnCompSize = 0;

    int nListALen() const { return int(entries.size()); }
    PackElementInfo &PackListInfo(int number) { return entries[number - 1]; }
    const PackElementInfo &PackListInfo(int number) const { return entries[number - 1]; }

    // The distinct folders of the list, in list order.
    QStringList AllPathes() const;
    // Lists the plain files of `folder` (not its subfolders, no hidden files) that match `masks`
    // (several separated by , ; : ! ? |). A mask that matches nothing ends the call with false,
    // keeping what earlier masks listed; otherwise true when the list grew.
    bool AddNewPathMask(const QString &folder, const QString &masks = QStringLiteral("*"));
    // Every file of `folder` that one mask matches; false when none does.
    bool AddFilesForPathMask(const QString &folder, const QString &mask);
    // Lists one file, which must exist; false when it does not or is already listed.
    bool AddFile(const QString &fileName);
    // Inserts a folder entry for `folder` at `position`.
    void AddDir(const QString &folder, int position = 1);
    int ExistFilePath(const QString &folder) const;
    bool RemoveFile(int number);
    bool RemoveFile(const QString &name, const QString &folder);
    // Drops the entries of `folder` whose names the mask matches on disk; false when the list has
    // no entry of that folder, else true when the list shrank.
    bool DelFilesForPathMask(const QString &folder, const QString &mask = QStringLiteral("*.*"));
    void RemovePathMask(const QString &folder, const QString &masks);
    // One line per entry (folder and name) in an information box.
    void PrintListInfo(Prompter &prompter) const;
    // The entry whose folder and name are those of the full file name, exactly; 0 when none.
    int FileExist(const QString &fullName) const;
    bool ChangeFilePath(const QString &fileName, const QString &newFolder);

    // The entry found by `number`, or by FileExist(fileName) when number is 0; null when none.
    // `number` receives the entry's number.
    PackElementInfo *findEntry(const QString &fileName, int &number);
    bool SetFileComment(const QString &fileName, const QString &value, int number = 0);
    bool SetNewElementName(const QString &fileName, const QString &value, int number = 0);
    bool SetUpdateFlag(const QString &fileName, bool value, int number = 0);
    bool SetExtraField(const QString &fileName, const QString &value, int number = 0);

    // Lower case, "/" separators, "/" at the end; empty stays empty.
    static QString NormalizePath(const QString &folder);
    // Lower case; "*." in front of a mask without a point ("dbf" is "*.dbf", "*" is "*.*").
    static QString NormalizeMask(const QString &mask);
    // The pieces between the separators , ; : ! ? | up to the first empty piece.
    static QStringList StringTokenizer(const QString &text);

private:
    bool listFile(const QFileInfo &file, const QString &folder);
};

} // namespace remit
