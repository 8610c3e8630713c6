#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace remit {

// The journal of an operation that changes rows of several tables and must end whole or not at
// all, even across a crash (docs/formats/operation-journal.md). The operation writes what it will
// do before it does it, and notes how far it got; the file is removed when the operation is done.
// A journal found with its writer gone is claimed by one workstation, which finishes or undoes the
// operation from it. This layer knows the file, its entries and its locks; what an entry means
// belongs to the operation.

// The fields of one entry, little endian, one after the other.
class JournalFields {
public:
    JournalFields &u8(quint8 v);
    JournalFields &u16(quint16 v);
    JournalFields &u32(quint32 v);
    JournalFields &i64(qint64 v);
    JournalFields &f64(double v);
    // UTF-8 with its length before it.
    JournalFields &text(const QString &v);
    // A date as its Julian day (0 for the empty date); a date-time as that and its milliseconds
    // since midnight, local time as the program keeps it.
    JournalFields &date(const QDate &v);
    JournalFields &dateTime(const QDateTime &v);
    const QByteArray &data() const { return m_data; }
    void reserve(qsizetype bytes) { m_data.reserve(bytes); }

private:
    QByteArray m_data;
};

// Reads what JournalFields wrote. The payload comes from a file that outlived a crash and may be
// anything: a read past its end gives zeros and makes ok() false, and every later read too.
class JournalReader {
public:
    explicit JournalReader(const QByteArray &data) : m_data(data) {}
    quint8 u8();
    quint16 u16();
    quint32 u32();
    qint64 i64();
    double f64();
    QString text();
    QDate date();
    QDateTime dateTime();
    // A count of items that follow, each at least `itemBytes` long: a count the rest cannot hold
    // fails, so no reader sets memory aside for a damaged count.
    quint32 count(int itemBytes);
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_data.size(); }
    // Makes ok() false: the caller found a value it cannot take.
    void fail() { m_ok = false; }

private:
    const char *take(qsizetype n);
    const QByteArray &m_data;
    qsizetype m_at = 0;
    bool m_ok = true;
};

struct JournalEntry {
    quint16 type = 0;
    QByteArray payload;
};

// What a journal file holds: its operation's kind and start, and its entries up to the first that
// does not check (a writer stopped while writing it: that entry was never written).
struct JournalContents {
    quint32 kind = 0;
    QDateTime created;
    std::vector<JournalEntry> entries;
    bool torn = false; // bytes after the last sound entry
};

// Nullopt when the bytes do not start with a sound journal header.
std::optional<JournalContents> parseJournal(const QByteArray &bytes);

// One journal file, held by this process: the one its operation writes, or one claimed for
// recovery. Held means the writer's lock (or the recoverer's) is this open's: nobody else works on
// it until it is finished, abandoned, or this process dies.
class JournalFile {
public:
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    // A new journal in `folder` (made when missing) for an operation of `kind`, on the disk before
    // it returns. Throws XbaseError AccessDenied when it cannot be written.
    static std::unique_ptr<JournalFile> begin(const QString &folder, quint32 kind);

    // One entry after the others; with `sync` it is on the disk when the call returns. A failure
    // (a full disk) takes back what it wrote of the entry and throws XbaseError AccessDenied.
    void append(quint16 type, const QByteArray &payload, bool sync = false);
    // Every entry written so far, on the disk.
    void sync();
    // The file as it stands, read back.
    JournalContents contents() const;
    // The operation is done: the file goes.
    void finish();
    // The operation stops without being done: the file stays for whoever recovers it, and this
    // process lets it go.
    void abandon();

    const QString &path() const { return m_path; }
    quint32 kind() const { return m_kind; }

private:
    friend struct PendingJournals;
    JournalFile(const QString &path, int fd, quint32 kind, qint64 end);

    QString m_path;
    int m_fd = -1;
    quint32 m_kind = 0;
    qint64 m_end = 0; // where the next entry goes
    bool m_broken = false;
};

// The journals of `folder` left by operations that did not end, each claimed by the time it is
// returned so that no other workstation recovers it as well. A journal whose writer is alive, or
// that another workstation is recovering past `waitMs`, is counted as busy and left alone.
struct PendingJournals {
    std::vector<std::unique_ptr<JournalFile>> claimed;
    int busy = 0;

    static PendingJournals claim(const QString &folder, int waitMs);
};

// The journals of `folder` but `except` (the caller's own), as they stand: read, not claimed, so a
// journal still being written reads as far as its writer got. Unreadable ones are left out.
std::vector<JournalContents> readJournals(const QString &folder, const QString &except);

} // namespace remit
