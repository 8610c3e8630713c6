#pragma once

// What the parts of Table share privately: the write lock held around every change, and the
// state of a bulk append, which holds that lock from its start to its end.

#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace remit {

namespace table_detail {

constexpr char EndOfData = 0x1A;         // the mark after the last record
constexpr qsizetype BulkBlock = 1 << 20; // a bulk append writes blocks of about this size

inline QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

} // namespace table_detail

// Holds the table's write lock for one change (or a whole bulk append). The holder of the file
// lock holds the write byte with it, so a change (an append too) waits while another workstation
// holds the file lock. A bulk append also takes the shared side of the file lock, so that no file
// lock is granted while it runs.
class Table::WriteLock {
public:
    WriteLock(Table &table, bool bulk) : m_table(table)
    {
        if (m_table.m_writeDepth++ > 0 || m_table.m_exclusive || m_table.m_fileHoldsWrite)
            return;
        if (bulk && !m_table.m_fileLocked && !m_table.m_lockedRecord) {
            if (!m_table.m_locks.lockFileShared(m_table.m_lockTimeout)) {
                --m_table.m_writeDepth;
                throw XbaseError(XbaseError::FileInUseByAnother,
                                 QStringLiteral("File is in use by another user: %1 is locked.").arg(m_table.m_path));
            }
            m_table.m_heldFileForWrite = true;
        }
        if (!m_table.m_locks.lockWrite(m_table.m_lockTimeout)) {
            release();
            // Another workstation's file lock holds the write byte, or only a change of theirs does:
            // the shared side of the file byte tells which (an open with a record lock holds it).
            bool fileLocked = false;
            if (!m_table.m_lockedRecord) {
                fileLocked = !m_table.m_locks.lockFileShared(0);
                if (!fileLocked)
                    m_table.m_locks.unlockFile();
            }
            throw XbaseError(XbaseError::FileInUseByAnother,
                             fileLocked
                                 ? QStringLiteral("File is in use by another user: %1 is locked.").arg(m_table.m_path)
                                 : QStringLiteral("File is in use by another user: %1 stays locked for writing.")
                                       .arg(m_table.m_path));
        }
        // An index that was unusable at the open may have been rebuilt since; a change written
        // without it would leave the rebuilt one behind the rows.
        if (m_table.m_indexUnusable && !m_table.m_bulk) {
            try {
                m_table.retryIndex();
            } catch (...) {
                m_table.m_locks.unlockWrite();
                release();
                throw;
            }
        }
    }
    ~WriteLock()
    {
        if (m_table.m_exclusive) {
            --m_table.m_writeDepth;
            return;
        }
        if (m_table.m_writeDepth == 1 && !m_table.m_fileHoldsWrite) {
            if (m_table.m_heldFileForWrite && !m_table.m_fileLocked && !m_table.m_lockedRecord) {
                // The end of a bulk append: both bytes go in one call.
                m_table.m_heldFileForWrite = false;
                m_table.m_writeDepth = 0;
                m_table.m_locks.unlockWriteAndFile();
                return;
            }
            m_table.m_locks.unlockWrite();
        }
        release();
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    void release()
    {
        if (--m_table.m_writeDepth > 0)
            return;
        if (m_table.m_heldFileForWrite) {
            m_table.m_heldFileForWrite = false;
            if (!m_table.m_fileLocked && !m_table.m_lockedRecord)
                m_table.m_locks.unlockFile();
        }
    }

    Table &m_table;
};

struct Table::Bulk {
    std::unique_ptr<WriteLock> lock;
    std::vector<char> buffer; // keeps its capacity from block to block
    quint32 committed = 0;    // rows in the header
    quint32 buffered = 0;     // rows in `buffer`, after them
    quint32 startCount = 0;
    bool indexCaughtUp = false;
    std::vector<std::vector<IndexFile::Entry>> entries; // per tag, not yet in the index
};

} // namespace remit
