/*
 * Writes a file below a root folder without following a symbolic link on the way, and puts it in
 * place only when it is whole. open walks the path folder by folder, creating what is missing, and
 * keeps the last folder in m_dir, where the data goes into a temporary file. commit syncs that
 * file and renames it onto the target; cancelWriting, which the destructor also runs, drops it.
 * open therefore has to succeed before commit can.
 */
#include "platform/os/no_follow_file.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

namespace {

QByteArray nativeName(const QString &name)
{
    return QFile::encodeName(name);
}

QStringList partsOf(const QString &relative)
{
    // Empty parts vanish, so a//b/ and /a/b both give a and b.
    return relative.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

NoFollowFile::NoFollowFile(const QString &root, const QString &relative) : m_root(root), m_relative(relative) {}

NoFollowFile::~NoFollowFile()
{
    cancelWriting();
}

// Returns false in every case, so a caller can record the message and leave in one statement. An
// error of 0 adds no system text.
bool NoFollowFile::fail(const QString &what, int error)
{
    m_error = error ? QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))) : what;
    return false;
}

bool NoFollowFile::open()
{
    const QStringList parts = partsOf(m_relative);
    // A part of two dots would climb out of the root, and O_NOFOLLOW does not stop that, as it is
    // no link.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return fail(QStringLiteral("%1 is no name of a file below %2").arg(m_relative, m_root), 0);
    // Opened without O_NOFOLLOW: the root is taken as given, and the ban on links holds for the
    // parts below it.
    int dir = ::open(nativeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fail(QStringLiteral("cannot open %1").arg(m_root), errno);
    QString walked;
    // Stops before the last part, which is the file's name: a/b/c.txt walks a and b.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray part = nativeName(parts[i]);
        walked += parts[i] + u'/';
        // Opened relative to the folder already held, so a rename higher up cannot divert the
        // walk.
        int next = ::openat(dir, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is no failure: another process may have made the folder in the meantime, and
            // the open that follows checks what it is.
            if (::mkdirat(dir, part.constData(), 0777) != 0 && errno != EEXIST) {
                // Saved first, because close may change errno.
                const int error = errno;
                ::close(dir);
                return fail(QStringLiteral("cannot create %1/%2").arg(m_root, walked), error);
            }
            next = ::openat(dir, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int error = errno;
            ::close(dir);
            if (error == ELOOP || error == ENOTDIR)
                return fail(QStringLiteral("%1/%2 is a link or no folder").arg(m_root, walked), 0);
            return fail(QStringLiteral("cannot open %1/%2").arg(m_root, walked), error);
        }
        ::close(dir);
        dir = next;
    }
    // From here on m_dir owns the descriptor, and after a later failure cancelWriting closes it,
    // at the latest from the destructor.
    m_dir = dir;
    m_name = parts.last();
    struct stat st;
    if (::fstatat(m_dir, nativeName(m_name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)))
        return fail(QStringLiteral("%1/%2 is a link or a folder").arg(m_root, m_relative), 0);
    // Unnamed until it is whole where the file system allows: nothing is left behind if the process
    // dies, and a file with no name yet needs no folder written out when it is synced.
    if (const int fd = ::openat(m_dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); fd >= 0) {
        if (m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), 0);
    }
    // Fallback with a visible name. O_EXCL ensures that the file is a new one; a name already
    // taken is replaced by another, for 22 tries in all.
    for (int attempt = 0;; ++attempt) {
        m_temp = tempName();
        const int fd =
            ::openat(m_dir, nativeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                return true;
            ::close(fd);
            ::unlinkat(m_dir, nativeName(m_temp).constData(), 0);
            m_temp.clear();
            return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), 0);
        }
        if (errno != EEXIST || attempt > 20) {
            const int error = errno;
            // The name was not created here, so it must be forgotten, or cancelWriting would
            // remove somebody else's file.
            m_temp.clear();
            return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), error);
        }
    }
}

// Only starts the write-out of the data so far and does not wait for it, which leaves less for the
// sync in commit. It gives no promise that anything is on disk.
void NoFollowFile::startSync()
{
    if (m_file.isOpen() && m_file.flush())
        ::sync_file_range(m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool NoFollowFile::commit()
{
    if (!m_file.isOpen())
        return fail(QStringLiteral("%1/%2 is not open").arg(m_root, m_relative), 0);
    // On disk before the rename, so a crash leaves the old file or the whole new one.
    const bool flushed = m_file.flush() && ::fdatasync(m_file.handle()) == 0;
    const int syncError = flushed ? 0 : errno;
    if (flushed && m_temp.isEmpty()) {
        // An unnamed file gets a name of its own beside the target first, then takes its place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.handle());
        // Has to happen while the file is open, since an unnamed file is gone once closed. linkat
        // cannot replace an existing name, hence the temporary one and the rename after it.
        for (int attempt = 0; m_temp.isEmpty(); ++attempt) {
            const QString name = tempName();
            if (::linkat(AT_FDCWD, self.constData(), m_dir, nativeName(name).constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_temp = name;
            } else if (errno != EEXIST || attempt > 20) {
                const int error = errno;
                cancelWriting();
                return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), error);
            }
        }
    }
    m_file.close();
    if (!flushed) {
        cancelWriting();
        return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), syncError);
    }
    // A rename replaces a link of that name rather than writing through it.
    if (::renameat(m_dir, nativeName(m_temp).constData(), m_dir, nativeName(m_name).constData()) != 0) {
        const int error = errno;
        cancelWriting();
        return fail(QStringLiteral("cannot write %1/%2").arg(m_root, m_relative), error);
    }
    // The temporary name no longer exists after the rename; clearing it leaves cancelWriting
    // nothing to remove.
    m_temp.clear();
    ::close(m_dir);
    m_dir = -1;
    return true;
}

QString NoFollowFile::tempName() const
{
    // For report.txt this gives a name like .report.txt.1a2b3c4d. It lies in the target's own
    // folder, because a rename works only within one file system.
    return u'.' + m_name + u'.' + QString::number(QRandomGenerator::global()->generate(), 16);
}

// Can be called repeatedly and after a commit, when it finds nothing to do. The temporary file is
// removed before m_dir is closed, as its name is relative to that folder.
void NoFollowFile::cancelWriting()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_dir >= 0) {
        if (!m_temp.isEmpty())
            ::unlinkat(m_dir, nativeName(m_temp).constData(), 0);
        ::close(m_dir);
        m_dir = -1;
    }
    m_temp.clear();
}

QString NoFollowFile::linkOnTheWay(const QString &root, const QString &relative)
{
    const QStringList parts = partsOf(relative);
    QString walked;
    for (const QString &part : parts) {
        // For a/b/c this checks a, a/b and a/b/c in turn and returns the first that is a link,
        // relative to the root. The root itself is not checked.
        walked += walked.isEmpty() ? part : u'/' + part;
        struct stat st;
        if (::lstat(nativeName(root + u'/' + walked).constData(), &st) != 0)
            return {}; // what does not exist yet cannot be a link
        if (S_ISLNK(st.st_mode))
            return walked;
    }
    return {};
}

} // namespace remit
