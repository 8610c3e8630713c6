#pragma once

#include "platform/xbase/table/dbf_header.h"
#include "platform/xbase/table/record_codec.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace remit {

class CodePage;
class MemoFile;

// Writes a whole new table file (and its memo file) from the first byte, for CREATE, PACK, ZAP
// and structure changes. The file is locked for exclusive use from its creation, so once it is
// put in place no other process can open it before its writer lets go. Unless released, the files
// are removed again when the writer goes.
class TableWriter {
public:
    TableWriter(const QString &path, const DbfHeader &header, const CodePage &codePage, int memoBlockSize);
    ~TableWriter();
    TableWriter(const TableWriter &) = delete;
    TableWriter &operator=(const TableWriter &) = delete;

    const QString &path() const { return m_path; }
    // Empty when the layout has no memo field.
    const QString &memoPath() const { return m_memoPath; }
    const DbfHeader &header() const { return m_header; }
    const RecordCodec &codec() const { return *m_codec; }

    // Adds a row of values already fitted to the layout; returns the bytes written for it.
    const QByteArray &append(const Record &row, bool deleted);
    // Rows appended so far; the last one's record number.
    quint32 count() const { return m_count; }
    // Writes the header with the final count and the end mark, and syncs both files.
    void finish();
    // Hands the open, locked table file over to the caller; the files stay.
    int release();

private:
    void flush();

    QString m_path;
    QString m_memoPath;
    DbfHeader m_header;
    int m_fd = -1;
    std::unique_ptr<MemoFile> m_memo;
    std::unique_ptr<RecordCodec> m_codec;
    QByteArray m_blank;
    QByteArray m_record;
    QByteArray m_buffer;
    quint32 m_count = 0;
    quint32 m_written = 0;
    bool m_released = false;
};

} // namespace remit
