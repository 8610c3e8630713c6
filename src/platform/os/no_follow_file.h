#pragma once

#include <QFile>
#include <QString>

namespace remit {

// A file written below a folder without following any link on the way: every folder of the
// relative path is opened (or made) one by one, refusing a link, and the new content goes into a
// fresh file beside the name (unnamed until then where the file system allows) that replaces the
// old file only at commit(). So a package cannot
// steer a write outside the folder through a link planted in it earlier, and a failure leaves an
// older file of that name as it was.
//
// The folder itself (`root`) is the caller's to trust; links above it are followed.
class NoFollowFile {
public:
    NoFollowFile(const QString &root, const QString &relative);
    ~NoFollowFile();
    NoFollowFile(const NoFollowFile &) = delete;
    NoFollowFile &operator=(const NoFollowFile &) = delete;

    // Makes the missing folders and opens the fresh file; false with errorString() otherwise.
    bool open();
    QFile &device() { return m_file; }
    const QString &root() const { return m_root; }
    const QString &relative() const { return m_relative; }
    // Starts writing the content out to the disk without waiting. Files written one after another
    // and then all started before any is committed wait for the disk once, not once each.
    void startSync();
    // Puts the written content in place of the name, on the disk first; false (and nothing
    // replaced) on failure. It may run on another thread than the writing did, once that is over.
    bool commit();
    // Drops what was written.
    void cancelWriting();
    const QString &errorString() const { return m_error; }

    // The first part of `relative` below `root` that exists as a link (its path relative to
    // `root`), or empty when there is none; nothing is made.
    static QString linkOnTheWay(const QString &root, const QString &relative);

private:
    bool fail(const QString &what, int error);
    QString tempName() const;

    QString m_root;
    QString m_relative;
    QString m_name;
    QString m_temp; // the file's name while written; empty while it has none
    int m_dir = -1;
    QFile m_file;
    QString m_error;
};

} // namespace remit
