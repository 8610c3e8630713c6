// Record and file locks of a table (docs/formats/locking.md).

#include "platform/xbase/table/table.h"

#include <QElapsedTimer>

namespace remit {

bool Table::lockRecord(qint64 recno)
{
    checkRecno(recno);
    if (m_fileLocked || m_lockedRecord == recno)
        return true;
    if (m_exclusive) {
        m_lockedRecord = recno;
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    const bool holdsFileByte = m_lockedRecord != 0 || m_heldFileForWrite;
    // The shared side of the file byte keeps a file lock out while any record lock is held.
    if (!holdsFileByte && !m_locks.lockFileShared(m_lockTimeout))
        return false;
    if (!m_locks.lockRecord(recno, int(qMax<qint64>(0, m_lockTimeout - clock.elapsed())))) {
        if (!holdsFileByte)
            m_locks.unlockFile();
        return false;
    }
    if (m_lockedRecord)
        m_locks.unlockRecord(m_lockedRecord);
    m_lockedRecord = recno;
    return true;
}

bool Table::lockFile()
{
    if (m_fileLocked)
        return true;
    if (!m_exclusive) {
        QElapsedTimer clock;
        clock.start();
        if (!m_locks.lockFileExclusive(m_lockTimeout))
            return false;
        // The write byte goes with the file lock, so that a change of another (an append above
        // all, which takes no other byte) waits until unlock(). Held already for a bulk append of
        // this open, it stays held past its end.
        const bool tookWrite = m_writeDepth == 0;
        // Back to the shared side where a record lock or a bulk append of this open holds it.
        const auto letGo = [&] {
            if (m_lockedRecord || m_heldFileForWrite)
                m_locks.lockFileShared(0);
            else
                m_locks.unlockFile();
        };
        if (tookWrite && !m_locks.lockWrite(int(qMax<qint64>(0, m_lockTimeout - clock.elapsed())))) {
            letGo();
            return false;
        }
        // The changes the file lock lets through skip what a change does when it takes the write
        // byte, so it is done here, once for all of them: an index rebuilt since it was found
        // unusable is taken up, or the rows would go in without their keys. Nobody rebuilds it
        // while the file lock is held.
        if (m_indexUnusable && !m_bulk) {
            try {
                retryIndex();
            } catch (...) {
                if (tookWrite)
                    m_locks.unlockWrite();
                letGo();
                throw;
            }
        }
        m_fileHoldsWrite = true;
    }
    m_fileLocked = true;
    return true;
}

void Table::unlock()
{
    // A batch keeps its file lock to its end; record locks under it were never taken apart.
    if (m_batch)
        return;
    if (!m_exclusive) {
        if (m_lockedRecord)
            m_locks.unlockRecord(m_lockedRecord);
        // A change still running keeps the write byte; it lets it go at its end.
        const bool releaseWrite = m_fileHoldsWrite && m_writeDepth == 0;
        m_fileHoldsWrite = false;
        if (m_fileLocked || m_lockedRecord) {
            // A bulk append still needs the shared side; a write lock turns back into it at once.
            if (m_heldFileForWrite)
                m_locks.lockFileShared(0);
            else if (releaseWrite)
                m_locks.unlockWriteAndFile();
            else
                m_locks.unlockFile();
        }
    }
    m_lockedRecord = 0;
    m_fileLocked = false;
}

bool Table::isRecordLocked(qint64 recno) const
{
    return m_fileLocked || (recno != 0 && recno == m_lockedRecord);
}

} // namespace remit
