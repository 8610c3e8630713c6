#pragma once

#include "core/archive/arc_pathes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

class QSaveFile;

namespace remit {

class NoFollowFile;

class Prompter;
class Progress;

// One archive and every operation on it; one object serves one operation. Every archive the
// program writes or reads (list packages, reference-data packages, database archives, error
// exports, the daily archives) goes through here, and so does every single file kept gzip-packed
// in a memo. The layout is described in docs/formats/archive.md; archives travel between
// installations, so the bytes written are fixed to the last one.
//
// Typical use: list files with aoPathes.AddNewPathMask(folder, masks), set DirMain to the packed
// folder and call CreateNewZip(); or call ExtractFiles(archive, target) and read aoPathes.
// Folders and file names are native paths; folders inside the archive use "/".
class Zipper {
public:
    // `archive`: the archive's file name (".zip" is added to a name without extension); empty
    // gives a unique name in the working folder. `packMode`: zlib's open mode for PackGZ. The
    // prompter shows messages and the progress with Cancel; without one nothing is shown.
    explicit Zipper(const QString &archive = {}, const QString &packMode = QStringLiteral("wb9"),
                    Prompter *prompter = nullptr);
    ~Zipper();
    Zipper(const Zipper &) = delete;
    Zipper &operator=(const Zipper &) = delete;

    QString cArcFileName;
    QString cPackMethod;
    ArcPathes aoPathes;
    int MadeBy = 20;
    int BitFlags = 0;
    int CompMethod = 8;
    int DiskNumStart = 0;
    qint64 CentralDirSize = 0;
    qint64 CentralDirOffset = 0;
    qint64 PostHeaderOffset = 0;
    QString ZipComment;
    // Leading folder cut from the stored names: the packed folder, with its separator at the end.
    QString DirMain;

    void setPrompter(Prompter *prompter) { m_prompter = prompter; }

    // Writes the archive from the entry list, with a folder entry in front of each folder's files
    // when `withFolders`. The archive appears whole or not at all: Cancel or a failure leaves no
    // new file, and an older archive of that name stays as it was. A source that cannot be read
    // whole fails the archive.
    bool CreateNewZip(const QString &archive = {}, const QString &packMode = {}, bool deleteSources = false,
                      bool withFolders = true);
    // Opens the archive and reads its directory into the list; true at once when already open.
    // `openMode` 0 reads only, 2 reads and writes.
    bool OpenZip(const QString &archive = {}, int openMode = 0);
    // Extracts every listed file under `targetFolder` (the working folder when empty) and leaves
    // the list filled. Names that would leave the target are refused before anything is written.
    bool ExtractFiles(const QString &archive = {}, const QString &targetFolder = {});
    // Extracts one entry, by number (from 1) or, when 0, by its stored folder and name.
    bool ExtractFile(const QString &fileName, int number, const QString &targetFolder);
    // Removes the member named `fileName` (bare name) from the archive file.
    bool ExcludeFile(const QString &fileName, bool withFolders = true);
    // Replaces the member of the file's bare name by a new packing of the file, or adds it.
    bool UpdateFile(const QString &fileName, bool withFolders = true);
    // The first entry whose name is the bare file name; `number` receives its number.
    const PackElementInfo *ElementInfo(const QString &fileName, int &number);
    // The structure report (sizes, offsets, CRCs) in code page 1251 with CR LF line ends.
    bool PrintPackListInfo(const QString &reportFile = {});
    bool CloseZip();
    bool isOpen() const { return m_file.isOpen(); }
    // Why the last operation that gave false failed, for the administrators' tools; the messages
    // shown through the prompter are among these.
    const QString &errorString() const { return m_error; }

    // One whole file as a single gzip stream with cPackMethod, and back.
    bool PackGZ(const QString &source, const QString &target) const;
    bool UnPackGZ(const QString &source, const QString &target) const;

    // The stored name of an entry: folder and name, less DirMain, lower case, "/" separators.
    QString storedName(const PackElementInfo &entry) const;
    // The name an entry extracts to: NewPackElementName when set, else PackElementName.
    static QString KindOfFileName(const PackElementInfo &entry);
    // Upper-case hexadecimal digits, an even count ("00" for 0).
    static QString Dec2Hex(quint64 n);
    // ".zip" added to a name whose last component has no extension.
    static QString withZipExtension(const QString &name);

private:
    bool writeMember(QSaveFile &out, PackElementInfo &entry, bool withFolders);
    bool writeCentralDirsAndPostHeader(QFileDevice &out);
    bool ReadPackListProperties();
    qint64 PostSignOffset();
    // Where the member's data begin, from its local header; -1 when there is no sound header.
    qint64 dataOffset(const PackElementInfo &entry);
    // Entry `number` written in full beside its place under `targetFolder`, to be committed;
    // null (the error shown or kept) when it cannot be.
    std::unique_ptr<NoFollowFile> stageFile(int number, const QString &targetFolder);
    std::unique_ptr<NoFollowFile> stageMember(const PackElementInfo &entry, const QString &root,
                                              const QString &relative);
    // What must hold before the first member is written: members that share no byte of the
    // archive, room for what the records declare, and no link on the way to any target.
    bool readyToExtract(const QString &target);
    bool inflateMember(const PackElementInfo &entry, QFileDevice &out);
    bool copyMember(const PackElementInfo &entry, QFileDevice &out);
    // The place an entry extracts to under `target`, or empty when it would leave it.
    QString safeTarget(const PackElementInfo &entry, const QString &target) const;
    void showError(const QString &text) const;
    // Keeps the reason and gives false.
    bool fail(const QString &reason) const;
    // Writes the archive anew without entry `skip` (0: none) and with `added` at the end.
    bool rewrite(int skip, PackElementInfo *added);

    Prompter *m_prompter = nullptr;
    QFile m_file;
    mutable QString m_error;
};

} // namespace remit
