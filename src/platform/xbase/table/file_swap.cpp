/*
 * Swaps a set of files in a table's directory so that an interrupted swap can be finished later.
 * replace() and remove() only queue steps; commit() flushes the fresh files, writes the steps to a
 * journal beside the table, carries them out through run() and deletes the journal. If the process
 * died in between, recover() finds the journal and runs the same steps again. A lock on the
 * journal, taken before it gets its final name, tells a swap still at work from an abandoned one.
 */
#include "platform/xbase/table/file_swap.h"

#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit {

namespace {

void syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// These locks belong to this opening of the file, so closing another descriptor of it leaves them
// in place. Length 0 reaches to the end of the file, however far it grows.
bool lockWhole(int fd, bool wait)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The journal holds one step a line: "R<tab>fresh<tab>target" or "D<tab>target", names only.
QByteArray encodeSteps(const QStringList &lines)
{
    return lines.join(u'\n').toUtf8() + '\n';
}

} // namespace

FileSwap::FileSwap(const QString &tablePath) : m_tablePath(QFileInfo(tablePath).absoluteFilePath()) {}

QString FileSwap::journalPath(const QString &tablePath)
{
    return QFileInfo(tablePath).absoluteFilePath() + QStringLiteral(".swap~");
}

// Only names are kept and run() looks for both in the table's directory, so `fresh` must be
// written there.
void FileSwap::replace(const QString &fresh, const QString &target)
{
    m_steps.append({QFileInfo(fresh).fileName(), QFileInfo(target).fileName()});
}

void FileSwap::remove(const QString &target)
{
    m_steps.append({QString(), QFileInfo(target).fileName()});
}

// For use before commit() has put its journal in place: from then on recover() needs the fresh
// files.
void FileSwap::abandon()
{
    const QString dir = QFileInfo(m_tablePath).absolutePath();
    for (const Step &s : std::as_const(m_steps)) {
        if (!s.fresh.isEmpty())
            QFile::remove(dir + u'/' + s.fresh);
    }
    m_steps.clear();
}

void FileSwap::commit()
{
    const QString dir = QFileInfo(m_tablePath).absolutePath();
    QStringList lines;
    for (const Step &s : std::as_const(m_steps)) {
        if (s.fresh.isEmpty()) {
            lines << QStringLiteral("D\t%1").arg(s.target);
        } else {
            syncPath(dir + u'/' + s.fresh);
            lines << QStringLiteral("R\t%1\t%2").arg(s.fresh, s.target);
        }
    }
    // One rename alone is atomic already and needs no journal.
    if (m_steps.size() == 1 && !m_steps.first().fresh.isEmpty()) {
        run(dir, m_steps);
        // Set after the rename here, but before the steps when there is a journal: a single failed
        // rename has changed nothing.
        m_started = true;
        syncPath(dir);
        m_steps.clear();
        return;
    }
    const QString journal = journalPath(m_tablePath);
    const QString draft = journal + QStringLiteral(".new");
    const QByteArray text = encodeSteps(lines);
    const int fd = ::open(QFile::encodeName(draft).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The lock on the journal tells a process that finds it while we work that we are alive.
    if (fd < 0 || !lockWhole(fd, false) || ::write(fd, text.constData(), size_t(text.size())) != ssize_t(text.size())
        || ::fsync(fd) != 0 || !renameOver(draft, journal)) {
        // Taken before close() and remove(), which may change errno.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0)
            ::close(fd);
        QFile::remove(draft);
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot write %1: %2.").arg(journal, why));
    }
    m_started = true;
    // The journal's name must reach the disk before any target changes, or a crash could leave
    // half a swap with nothing to finish it from.
    syncPath(dir);
    try {
        run(dir, m_steps);
    } catch (...) {
        ::close(fd); // lets the next opener of the table finish the swap
        throw;
    }
    syncPath(dir);
    // Deleted while still locked, so a recover() waiting on it wakes to find the name gone and
    // leaves the steps alone.
    QFile::remove(journal);
    ::close(fd);
    m_steps.clear();
}

// Steps can be repeated from the start, as recover() does: those already done are passed over. A
// failure stops the run and leaves earlier steps done.
void FileSwap::run(const QString &dir, const QList<Step> &steps)
{
    for (const Step &s : steps) {
        const QString target = dir + u'/' + s.target;
        if (s.fresh.isEmpty()) {
            QFile::remove(target);
            continue;
        }
        // A fresh file that is gone was renamed by an earlier, interrupted run.
        const QString fresh = dir + u'/' + s.fresh;
        if (!renameOver(fresh, target) && errno != ENOENT)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot put %1 in place of %2: %3.")
                                 .arg(fresh, target, QString::fromLocal8Bit(strerror(errno))));
    }
}

bool FileSwap::recover(const QString &tablePath)
{
    const QString journal = journalPath(tablePath);
    const QByteArray native = QFile::encodeName(journal);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Waits while the process that wrote the journal is still at work; then the journal is either
    // gone (it finished) or ours to finish (it died).
    struct stat opened {
    }, now{};
    // A later swap may have put a new journal under the same name during the wait; comparing inode
    // and device shows whether the locked file is still the one there.
    const bool ours = lockWhole(fd, true) && fstat(fd, &opened) == 0 && ::stat(native.constData(), &now) == 0
        && opened.st_ino == now.st_ino && opened.st_dev == now.st_dev;
    if (!ours) {
        ::close(fd);
        return false;
    }
    QByteArray text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, n);
    QList<Step> steps;
    for (const QByteArray &raw : text.split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(u'\t');
        if (parts.size() == 2 && parts[0] == u"D")
            steps.append({QString(), parts[1]});
        else if (parts.size() == 3 && parts[0] == u"R")
            steps.append({parts[1], parts[2]});
    }
    const QString dir = QFileInfo(journal).absolutePath();
    try {
        // A failure leaves the journal, so a later call can try again.
        run(dir, steps);
    } catch (...) {
        ::close(fd);
        throw;
    }
    syncPath(dir);
    QFile::remove(journal);
    ::close(fd);
    return true;
}

} // namespace remit
