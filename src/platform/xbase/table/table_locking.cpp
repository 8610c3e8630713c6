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
    if (!m_exclusive && !m_locks.lockFileExclusive(m_lockTimeout))
        return false;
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
        if (m_fileLocked || m_lockedRecord) {
            // A bulk append still needs the shared side; a write lock turns back into it at once.
            if (m_heldFileForWrite)
                m_locks.lockFileShared(0);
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
