/*
 * Builds a table in a fresh file, front to back except for its header. The constructor creates and
 * locks the file, append() encodes rows into a memory block that goes to disk whenever it is full,
 * and finish() writes the rest, the end mark and, last, the header with the row count. release()
 * then hands over the descriptor; it writes nothing itself, so finish() must come first.
 */
#include "platform/xbase/table/table_writer.h"

#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/table/table_locks.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace remit {

namespace {

constexpr qsizetype Block = 1 << 20;

// The reason is read from errno, so this must be called straight after the system call that
// failed.
[[noreturn]] void cannot(const char *what, const QString &path)
{
    throw XbaseError(
        XbaseError::AccessDenied,
        QStringLiteral("Cannot %1 %2: %3.").arg(QLatin1String(what), path, QString::fromLocal8Bit(strerror(errno))));
}

void writeAt(int fd, const QString &path, const char *data, qint64 size, qint64 offset)
{
    // pwrite() may take only part of the data or be interrupted by a signal, so the loop goes on
    // from where it stopped.
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            cannot("write", path);
        data += n;
        size -= n;
        offset += n;
    }
}

} // namespace

TableWriter::TableWriter(const QString &path, const DbfHeader &header, const CodePage &codePage, int memoBlockSize)
    : m_path(path), m_header(header)
{
    // The header passed in may carry another table's count; the rows are counted anew here.
    m_header.recordCount = 0;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        cannot("create", path);
    if (!TableLocks(m_fd).openExclusive()) {
        ::close(m_fd);
        m_fd = -1;
        throw XbaseError(XbaseError::FileInUseByAnother,
                         QStringLiteral("File is in use by another user: %1.").arg(path));
    }
    if (m_header.memoKind != MemoKind::None) {
        const QFileInfo info(path);
        // NAME.dbf.new~ gets NAME.fpt.new~ beside it.
        QString base = info.fileName();
        // The last five characters go unchecked, so the path must end in ".new~". Only the last
        // suffix is cut after that: a.b.dbf.new~ gives a.b.fpt.new~.
        base.chop(QStringLiteral(".new~").size());
        base = QFileInfo(base).completeBaseName();
        m_memoPath = info.absolutePath() + u'/' + base
            + (m_header.memoKind == MemoKind::Dbt ? QStringLiteral(".dbt") : QStringLiteral(".fpt"))
            + QStringLiteral(".new~");
        MemoFile::create(m_memoPath, m_header.memoKind, memoBlockSize);
        m_memo = MemoFile::open(m_memoPath, m_header.memoKind, true);
    }
    // The codec takes a plain pointer to the memo file, so that has to be open by now.
    m_codec = std::make_unique<RecordCodec>(m_header, codePage, m_memo.get());
    m_blank = m_codec->blankRecord();
    // append() tests the size after adding, so a block can pass Block by almost one record.
    m_buffer.reserve(Block + m_header.recordLength);
}

TableWriter::~TableWriter()
{
    m_memo.reset();
    if (m_fd >= 0 && !m_released)
        ::close(m_fd);
    if (!m_released) {
        QFile::remove(m_path);
        if (!m_memoPath.isEmpty())
            QFile::remove(m_memoPath);
    }
}

// A short row leaves its remaining fields blank, and values beyond the schema are ignored. The
// returned bytes are overwritten by the next call.
const QByteArray &TableWriter::append(const Record &row, bool deleted)
{
    m_record = m_blank;
    m_record[0] = deleted ? '*' : ' ';
    for (int i = 0; i < m_header.schema.count() && i < row.size(); ++i)
        m_codec->encode(m_record.data(), i, row.at(i));
    m_buffer.append(m_record);
    ++m_count;
    if (m_buffer.size() >= Block)
        flush();
    return m_record;
}

void TableWriter::flush()
{
    // The block starts behind the rows already written: with 500 on disk it goes to the place of
    // record 501.
    writeAt(m_fd, m_path, m_buffer.constData(), m_buffer.size(), m_header.recordOffset(qint64(m_written) + 1));
    m_written = m_count;
    m_buffer.clear();
}

void TableWriter::finish()
{
    // Flushed with the last rows, the mark lands right behind them, or at the place of record 1 in
    // an empty table.
    m_buffer.append(char(0x1A));
    flush();
    m_header.recordCount = m_count;
    const QByteArray head = m_header.serialize();
    writeAt(m_fd, m_path, head.constData(), head.size(), 0);
    if (::fsync(m_fd) != 0)
        cannot("write", m_path);
    if (m_memo)
        m_memo->sync();
}

int TableWriter::release()
{
    // No row may be appended after this: the descriptor is given away and the memo file closed.
    m_released = true;
    m_memo.reset();
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace remit
