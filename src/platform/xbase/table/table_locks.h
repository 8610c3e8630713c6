#pragma once

#include <QtGlobal>

namespace remit {

// The byte-range locks through which processes and workstations share one table file
// (docs/formats/locking.md). They are open-file-description locks (F_OFD_SETLK) on bytes far beyond
// any file end, so they never touch data, they belong to one open of the file (two opens in one
// process exclude each other like two workstations), and the system drops them when the holder
// dies. Every call but the open locks is retried until `timeoutMs` has passed.
class TableLocks {
public:
    // The agreed offsets.
    static constexpr qint64 Base = qint64(1) << 62;
    static constexpr qint64 OpenByte = Base;        // read lock: open shared; write lock: exclusive
    static constexpr qint64 WriteByte = Base + 1;   // held briefly around every change
    static constexpr qint64 FileByte = Base + 2;    // write lock: the file lock; read lock: a record lock or an append
    static constexpr qint64 RecordBase = Base + 16; // + record number: that record's lock

    explicit TableLocks(int fd) : m_fd(fd) {}

    // Not retried: opening either succeeds at once or the table is in use.
    bool openShared();
    bool openExclusive();

    bool lockWrite(int timeoutMs);
    void unlockWrite();
    // Both the write byte and the file byte, in one call (they lie side by side).
    void unlockWriteAndFile();
    bool lockFileExclusive(int timeoutMs);
    bool lockFileShared(int timeoutMs);
    void unlockFile();
    bool lockRecord(qint64 recno, int timeoutMs);
    void unlockRecord(qint64 recno);

private:
    bool tryLock(short type, qint64 offset);
    bool retry(short type, qint64 offset, int timeoutMs);
    void release(qint64 offset, qint64 length = 1);

    int m_fd;
};

} // namespace remit
