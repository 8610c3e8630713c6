// Figures for the index file: a bulk build of a million entries, warm random seeks (the lock and
// header check included), cold seeks from a new object on a file dropped from the page cache, a
// full walk, single inserts and removes, a full check. sqlite3 builds and seeks the same keys in
// the same run (an index on (key, record) of a table that holds the entries already), printed
// beside with the ratio of the times: below 1 we are faster.
#include "platform/xbase/index/index_file.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/value.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using remit::IndexFile;
using remit::OrderPosition;

namespace {

constexpr int Entries = 1000000;
constexpr int Seeks = 1000000;
constexpr int Changes = 100000;

QByteArray keyOf(quint32 n)
{
    // A text key as an account number column would give: "\1" then ten digits.
    return remit::encodeKey(remit::Value(QString::number(n).rightJustified(10, QLatin1Char('0'))));
}

void row(const char *what, qint64 count, qint64 nanoseconds, qint64 theirs = -1)
{
    std::printf("%-40s %10lld %12.3f ms %10.3f us/op", what, static_cast<long long>(count), nanoseconds / 1e6,
                count ? nanoseconds / 1e3 / double(count) : 0.0);
    if (theirs > 0)
        std::printf(" %10.3f us/op %8.2f", theirs / 1e3 / double(count), double(nanoseconds) / double(theirs));
    std::printf("\n");
}

// Writes the file out and drops it from the page cache, as after a restart of the machine.
void evict(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The same entries in sqlite: a table of (key, record), then its index built, then seeks.
class Sqlite {
public:
    explicit Sqlite(const QString &path) : m_path(path) { openDb(); }
    ~Sqlite() { closeDb(); }
    void load(const std::vector<IndexFile::Entry> &entries)
    {
        exec("CREATE TABLE t(k BLOB, r INTEGER)");
        exec("BEGIN");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
        for (const auto &[key, recno] : entries) {
            sqlite3_bind_blob(insert, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, recno);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }
    void buildIndex()
    {
        exec("CREATE INDEX i ON t(k, r)");
        prepareSeek();
    }
    bool seek(const QByteArray &key)
    {
        sqlite3_bind_blob(m_seek, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(m_seek) == SQLITE_ROW;
        sqlite3_reset(m_seek);
        return found;
    }
    // A new connection, as a new object of ours is.
    void reopen()
    {
        closeDb();
        openDb();
        prepareSeek();
    }

private:
    void openDb()
    {
        sqlite3_open(QFile::encodeName(m_path).constData(), &m_db);
        exec("PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=OFF");
    }
    void closeDb()
    {
        sqlite3_finalize(m_seek);
        m_seek = nullptr;
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    void prepareSeek()
    {
        sqlite3_prepare_v2(m_db, "SELECT r FROM t WHERE k = ? ORDER BY k, r LIMIT 1", -1, &m_seek, nullptr);
    }
    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", sql, error);
            sqlite3_free(error);
        }
    }

    QString m_path;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_seek = nullptr;
};

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cdx"));
    QRandomGenerator rng(42);
    std::vector<quint32> numbers(Entries);
    for (quint32 &n : numbers)
        n = rng.bounded(2000000000u);

    std::vector<IndexFile::Entry> entries;
    entries.reserve(Entries);
    for (int i = 0; i < Entries; ++i)
        entries.push_back({keyOf(numbers[size_t(i)]), i + 1});

    std::printf("%-40s %10s %15s %16s %16s %8s\n", "operation", "count", "total", "per operation", "sqlite3", "ratio");
    const QString sqlitePath = dir.filePath(QStringLiteral("bench.sqlite"));
    Sqlite sqlite(sqlitePath);
    sqlite.load(entries);
    std::unique_ptr<IndexFile> index = IndexFile::create(path);
    QElapsedTimer t;
    t.start();
    index->buildTag({QStringLiteral("ACCOUNT"), QStringLiteral("account"), QString(), false}, entries);
    const qint64 buildOurs = t.nsecsElapsed();
    t.restart();
    sqlite.buildIndex();
    row("bulk build", Entries, buildOurs, t.nsecsElapsed());

    t.restart();
    qint64 total = 0;
    for (int i = 0; i < Seeks; ++i)
        total += index->entryCount(QStringLiteral("ACCOUNT"));
    row("entryCount (lock and header check only)", Seeks, t.nsecsElapsed());

    std::vector<QByteArray> probes;
    probes.reserve(Seeks);
    for (int i = 0; i < Seeks; ++i)
        probes.push_back(entries[rng.bounded(quint32(Entries))].first);
    bool found = false;
    for (int i = 0; i < Seeks; ++i)
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found); // warms the cache
    for (int i = 0; i < Seeks; ++i)
        sqlite.seek(probes[size_t(i)]);
    t.restart();
    int hits = 0;
    for (int i = 0; i < Seeks; ++i) {
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
        hits += found;
    }
    const qint64 warmOurs = t.nsecsElapsed();
    t.restart();
    int sqliteHits = 0;
    for (int i = 0; i < Seeks; ++i)
        sqliteHits += sqlite.seek(probes[size_t(i)]);
    row("random seek, warm", Seeks, warmOurs, t.nsecsElapsed());

    // A second open on the same file, dropped from the page cache first: what another workstation
    // pays for its first seeks after a restart.
    constexpr int ColdSeeks = 10000;
    evict(path);
    std::unique_ptr<IndexFile> other = IndexFile::open(path);
    t.restart();
    for (int i = 0; i < ColdSeeks; ++i)
        other->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
    const qint64 coldOurs = t.nsecsElapsed();
    sqlite.reopen();
    evict(sqlitePath);
    t.restart();
    for (int i = 0; i < ColdSeeks; ++i)
        sqliteHits += sqlite.seek(probes[size_t(i)]);
    row("random seek, new object, file not cached", ColdSeeks, coldOurs, t.nsecsElapsed());

    t.restart();
    qint64 steps = 0;
    for (OrderPosition at = index->first(QStringLiteral("ACCOUNT")); !at.atEnd();
         at = index->next(QStringLiteral("ACCOUNT"), at))
        ++steps;
    row("walk with next()", steps, t.nsecsElapsed());

    t.restart();
    for (int i = 0; i < Changes; ++i)
        index->insert(QStringLiteral("ACCOUNT"), keyOf(rng.bounded(2000000000u)), Entries + i + 1);
    row("random insert", Changes, t.nsecsElapsed());

    t.restart();
    for (int i = 0; i < Changes; ++i)
        index->remove(QStringLiteral("ACCOUNT"), entries[size_t(i) * 7].first, entries[size_t(i) * 7].second);
    row("remove", Changes, t.nsecsElapsed());

    // Seeks right after another object changed the file: the cache is dropped each time.
    t.restart();
    for (int i = 0; i < 10000; ++i) {
        other->insert(QStringLiteral("ACCOUNT"), keyOf(rng.bounded(2000000000u)), 2 * Entries + i + 1);
        index->seek(QStringLiteral("ACCOUNT"), probes[size_t(i)], &found);
    }
    row("insert elsewhere + seek here", 10000, t.nsecsElapsed());

    t.restart();
    const QString problem = index->verify();
    row("verify", 1, t.nsecsElapsed());
    std::printf("\nratio: our time over sqlite3's, below 1 we are faster\n");
    if (!problem.isEmpty() || hits != Seeks || sqliteHits != Seeks + ColdSeeks || total != qint64(Seeks) * Entries) {
        std::printf("FAILED: %s (%d of %d seeks found, sqlite %d)\n", qPrintable(problem), hits, Seeks, sqliteHits);
        return 1;
    }
    return 0;
}
