/*
 * Turns each lock of the table into a one-byte lock or unlock on the descriptor. The open locks
 * make one attempt through tryLock(), the others go through retry(), which repeats tryLock() until
 * the time is up, and the unlock calls end in release(). No state is kept here about what is held,
 * so the caller must remember it.
 */
#include "platform/xbase/table/table_locks.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>

namespace remit {

bool TableLocks::tryLock(short type, qint64 offset)
{
    // The braces zero l_pid too, which open-file-description locks require.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
    for (;;) {
        if (fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
            return true;
        // A signal only repeats the call; any other error, a held lock or a bad descriptor alike,
        // comes back as false.
        if (errno != EINTR)
            return false;
    }
}

bool TableLocks::retry(short type, qint64 offset, int timeoutMs)
{
    if (tryLock(type, offset))
        return true;
    QElapsedTimer clock;
    clock.start();
    // Short pauses first, since most holders let go within a few milliseconds, then up to 20 ms
    // so a long wait does not keep the processor busy.
    int pauseUs = 200;
    // A timeout of 0 leaves just the attempt above. The last pause may overrun the limit by up to
    // 20 ms.
    while (clock.elapsed() < timeoutMs) {
        QThread::usleep(ulong(pauseUs));
        if (tryLock(type, offset))
            return true;
        pauseUs = qMin(pauseUs * 2, 20000);
    }
    return false;
}

void TableLocks::release(qint64 offset, qint64 length)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    while (fcntl(m_fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {}
}

bool TableLocks::openShared()
{
    return tryLock(F_RDLCK, OpenByte);
}

bool TableLocks::openExclusive()
{
    return tryLock(F_WRLCK, OpenByte);
}

bool TableLocks::lockWrite(int timeoutMs)
{
    return retry(F_WRLCK, WriteByte, timeoutMs);
}

void TableLocks::unlockWrite()
{
    release(WriteByte);
}

void TableLocks::unlockWriteAndFile()
{
    static_assert(FileByte == WriteByte + 1, "one range covers both");
    release(WriteByte, 2);
}

bool TableLocks::lockFileExclusive(int timeoutMs)
{
    return retry(F_WRLCK, FileByte, timeoutMs);
}

bool TableLocks::lockFileShared(int timeoutMs)
{
    return retry(F_RDLCK, FileByte, timeoutMs);
}

void TableLocks::unlockFile()
{
    release(FileByte);
}

bool TableLocks::lockRecord(qint64 recno, int timeoutMs)
{
    return retry(F_WRLCK, RecordBase + recno, timeoutMs);
}

void TableLocks::unlockRecord(qint64 recno)
{
    release(RecordBase + recno);
}

} // namespace remit
