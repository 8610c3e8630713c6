#include "transfers/reference_cache.h"

#include "core/lookups/lookup_table.h"
#include "platform/os/paths.h"
#include "transfers/tariffs.h"
#include "transfers/transfer_env.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace remit {

namespace {

// A change this recent may share its clock tick with a later one that the times do not show: file
// times advance by the system's coarse clock tick (a few milliseconds), or by the file server's on a
// network share. A tenth of a second covers the tick with a margin for a server clock running a
// little behind; one running ahead only makes the rows read again for longer.
constexpr qint64 RecentNs = 100LL * 1000 * 1000;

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

FileStamp stampOf(const struct stat &st)
{
    FileStamp s;
    s.exists = true;
    s.device = qint64(st.st_dev);
    s.inode = qint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modified = nanoseconds(st.st_mtim);
    s.changed = nanoseconds(st.st_ctim);
    return s;
}

} // namespace

FileStamp FileStamp::of(const QString &nativePath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

FileStamp FileStamp::ofOpen(int fd, bool *gone)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *gone = true;
        return {};
    }
    *gone = st.st_nlink == 0;
    return stampOf(st);
}

TableSnapshot::~TableSnapshot()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileStamp TableSnapshot::stampNow(const TransferEnv &env)
{
    bool gone = m_fd < 0;
    FileStamp now;
    if (m_fd >= 0)
        now = FileStamp::ofOpen(m_fd, &gone);
    if (!gone)
        return now;
    // First use, or the file was replaced (a pack or a restructure swaps in a new file) or renamed
    // under another case of its name: find it again.
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = env.paths.native(env.basePathOf(m_table));
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return {};
    return FileStamp::ofOpen(m_fd, &gone);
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

bool TableSnapshot::refresh(const TransferEnv &env)
{
    const FileStamp now = stampNow(env);
    if (m_generation > 0 && !m_recent && now.exists && now == m_stamp)
        return false;
    // The stamp is taken before the rows: a change made while they are read shows at the next call.
    read(env.access(), m_table, &m_schema, &m_rows);
    m_stamp = now;
    m_recent = !now.exists || wallClockNow() - now.modified < RecentNs;
    ++m_generation;
    return true;
}

ReferenceCache::ReferenceCache() = default;
ReferenceCache::~ReferenceCache() = default;

const Tariffs &ReferenceCache::tariffs(const TransferEnv &env)
{
    m_kinds.refresh(env);
    m_grid.refresh(env);
    if (!m_tariffs || m_kindsBuilt != m_kinds.generation() || m_gridBuilt != m_grid.generation()) {
        m_tariffs =
            std::make_unique<Tariffs>(Tariffs::build(m_kinds.schema(), m_kinds.rows(), m_grid.schema(), m_grid.rows()));
        m_kindsBuilt = m_kinds.generation();
        m_gridBuilt = m_grid.generation();
    }
    return *m_tariffs;
}

const RuleSet &ReferenceCache::rules(const TransferEnv &env)
{
    m_rules.refresh(env);
    if (!m_ruleSet || m_rulesBuilt != m_rules.generation()) {
        m_ruleSet = std::make_unique<RuleSet>(RuleSet::build(m_rules.schema(), m_rules.rows()));
        m_rulesBuilt = m_rules.generation();
    }
    return *m_ruleSet;
}

} // namespace remit
