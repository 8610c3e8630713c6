#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace remit {

// One entry of an archive's entry list: a file listed from disk to be packed, a folder entry, or a
// member read back from an archive's directory.
struct PackElementInfo {
    // File name, lower case when listed from disk; empty for a folder entry. Set it through
    // setPackElementName, which keeps FileAttr in step.
    QString PackElementName;
    // Folder of the entry, ending in "/". Listed from disk: the whole folder, lower case. Read from
    // an archive: the folder part of the stored name (empty for a bare name).
    QString PackElementPath;
    // Name under which the entry is extracted instead of PackElementName, when not empty.
    QString NewPackElementName;
    QString ExtraField;
    QString FileComment;
    int PackByVersion = 20;
    int PackNeedVersion = 20;
    int BitFlags = 0;
    int CompMethod = 8;
    // From the folder listing; never written to the archive.
    QString ModLastTime;
    QDate ModLastDate;
    // CRC-32 of the file's data; stored least significant byte first, as the gzip trailer holds it.
    quint32 CRC = 0;
    qint64 CompSize = 0;
    qint64 UncompSize = 0;
    int DiskNumStart = 0;
    int FileAttr = 0;
    quint32 ExtFileAttr = 0;
    qint64 Offset = 0;
    qint64 EntryOffset = 0;
    bool NeedInUpdate = false;

    // The file on disk as the folder listing found it, in its own case (Linux names are case
    // sensitive, while the stored names are lower case). Empty for folder entries and read entries.
    QString sourceFile;
    // The stored name's bytes as an archive's directory held them; empty for listed entries. A
    // rewritten directory keeps them, so that it agrees with the members' own headers.
    QByteArray storedRaw;

    bool isFolder() const { return PackElementName.isEmpty(); }

    void setPackElementName(const QString &name)
    {
        PackElementName = name;
        // The platform marks text files by their extension, compared with case.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
        FileAttr = (ext == QLatin1String("TXT") || ext == QLatin1String("ME")) ? 1 : 0;
    }

    // The folder entry of `folder`: empty name, both versions as a folder entry has them.
    static PackElementInfo folderEntry(const QString &folder)
    {
        PackElementInfo e;
        e.PackElementPath = folder;
        e.PackByVersion = 20;
        e.PackNeedVersion = 10;
        return e;
    }
};

} // namespace remit
