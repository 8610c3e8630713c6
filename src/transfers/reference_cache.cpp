#include "transfers/reference_cache.h"

#include "core/lookups/lookup_table.h"
#include "platform/os/paths.h"
#include "transfers/tariffs.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace remit {

namespace {

// A change this recent may share its clock tick with a later one that the times do not show. File
// times come from the file server's clock on a network share; a second covers the coarsest tick
// and a small drift between the clocks.
constexpr qint64 RecentNs = 1000LL * 1000 * 1000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

qint64 wallClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

FileStamp FileStamp::of(const QString &nativePath)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = qint64(st.st_dev);
    s.inode = qint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modified = nanoseconds(st.st_mtim);
    s.changed = nanoseconds(st.st_ctim);
    return s;
}

void TableSnapshot::read(const TableAccess &access, const QString &table, Schema *schema, std::vector<Record> *rows)
{
    LookupTable source(access, table);
    const RecordSource &src = source.source();
    *schema = src.schema();
    rows->clear();
    const qint64 count = src.recordCount();
    rows->reserve(size_t(count));
    for (qint64 recno = 1; recno <= count; ++recno) {
        if (!src.isDeleted(recno))
            rows->push_back(src.read(recno));
    }
}

bool TableSnapshot::refresh(const TableAccess &access, const Paths &paths)
{
    if (m_path.isEmpty())
        m_path = paths.native(access.pathOf(m_table));
    FileStamp now = FileStamp::of(m_path);
    if (!now.exists) {
        // Renamed under another case of its name, or not there at all (the read then says so).
        m_path = paths.native(access.pathOf(m_table));
        now = FileStamp::of(m_path);
    }
    if (m_generation > 0 && !m_recent && now.exists && now == m_stamp)
        return false;
    // The stamp is taken before the rows: a change made while they are read shows at the next call.
    read(access, m_table, &m_schema, &m_rows);
    m_stamp = now;
    m_recent = !now.exists || wallClockNow() - now.modified < RecentNs;
    ++m_generation;
    return true;
}

ReferenceCache::ReferenceCache() = default;
ReferenceCache::~ReferenceCache() = default;

const Tariffs &ReferenceCache::tariffs(const TableAccess &access, const Paths &paths)
{
    m_kinds.refresh(access, paths);
    m_grid.refresh(access, paths);
    if (!m_tariffs || m_kindsBuilt != m_kinds.generation() || m_gridBuilt != m_grid.generation()) {
        m_tariffs =
            std::make_unique<Tariffs>(Tariffs::build(m_kinds.schema(), m_kinds.rows(), m_grid.schema(), m_grid.rows()));
        m_kindsBuilt = m_kinds.generation();
        m_gridBuilt = m_grid.generation();
    }
    return *m_tariffs;
}

const TableSnapshot &ReferenceCache::rules(const TableAccess &access, const Paths &paths)
{
    m_rules.refresh(access, paths);
    return m_rules;
}

} // namespace remit
