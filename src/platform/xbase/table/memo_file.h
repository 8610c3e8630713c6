#pragma once

#include "platform/xbase/table/dbf_header.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace remit {

// The memo file beside a table: NAME.fpt of the later variant (blocks of a size named in its
// header, each memo led by its type and length) or NAME.dbt of dBASE III (512-byte blocks, a memo
// ends at byte 0x1A). A record holds the block number of its memo; 0 means an empty memo.
//
// New memos always go to fresh blocks at the end and the record is pointed at them afterwards, so a
// reader on another workstation never sees a memo half overwritten and a crash leaves at most
// unused blocks, which PACK gives back. The caller holds the table's write lock around write().
class MemoFile {
public:
    static constexpr int DefaultBlockSize = 64;

    ~MemoFile();
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;

    // Throws XbaseError FileNotFound when missing, TableCorrupt when its header is unreadable.
    static std::unique_ptr<MemoFile> open(const QString &path, MemoKind kind, bool writable);
    // Writes an empty memo file (replacing any file of that name).
    static void create(const QString &path, MemoKind kind, int blockSize = DefaultBlockSize);

    const QString &path() const { return m_path; }
    MemoKind kind() const { return m_kind; }
    int blockSize() const { return m_blockSize; }

    QByteArray read(quint32 block) const;
    // Stores `data` in new blocks and returns the first; 0 for empty data. Throws XbaseError
    // InvalidArgument when a dBASE III memo would hold the byte that ends it.
    quint32 write(const QByteArray &data, bool binary);
    void sync() const;

private:
    MemoFile(const QString &path, int fd, MemoKind kind, int blockSize);
    quint32 nextFreeBlock() const;

    QString m_path;
    int m_fd;
    MemoKind m_kind;
    int m_blockSize;
};

} // namespace remit
