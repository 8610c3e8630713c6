/*
 * Reads and writes an index file page by page, with a one-byte file lock to keep processes apart
 * and a change counter to tell whether cached pages still hold. The outermost Scope locks and
 * calls refresh(); page() and heads() then fill the cache on demand, while write() and update()
 * change it and note the page numbers. commit() puts mark, pages and header into the file in that
 * order. If an exception cuts this short, the open-update flag is still set and the Scope's
 * destructor drops everything held in memory.
 */
#include "platform/xbase/index/index_pager.h"

#include "platform/xbase/xbase_error.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remit::btree {

namespace {

// The byte every process locks for the file's duration of an operation: far past any page, so a
// file system that enforces byte-range locks on reads never blocks a read of real data.
constexpr off_t LockOffset = off_t(1) << 62;
// About 32 MiB of pages per open index; beyond it the leaves go first, branches stay.
constexpr size_t CacheLimit = 8192;

static_assert(sizeof(IndexPage) == PageSize, "pages are written straight from memory");

// Reads errno at the moment of the call, so it has to run before another library call can
// overwrite the reason.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

IndexPager::Scope::Scope(IndexPager &pager, Access access) : m_pager(pager)
{
    // An inner scope only counts: the outer one holds the lock already, and a refresh here could
    // drop pages that the outer operation is using.
    if (m_pager.m_depth > 0) {
        // A change inside a scope held for reading would go on without the write lock.
        if (access == Access::Write && m_pager.m_access == Access::Read)
            throw XbaseError(XbaseError::CommandNotAllowed,
                             QStringLiteral("Index file \"%1\" is held for reading; it cannot be changed meanwhile.")
                                 .arg(m_pager.m_path));
        ++m_pager.m_depth;
        return;
    }
    ++m_pager.m_depth;
    m_pager.m_access = access;
    try {
        if (access == Access::Write && !m_pager.m_writable)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Index file \"%1\" is read-only.").arg(m_pager.m_path));
        m_pager.lock(access);
        m_pager.refresh();
    } catch (...) {
        // A constructor that throws gets no destructor call, so lock and depth are undone here.
        // Unlocking does no harm when lock() was never reached or failed, as releasing a range
        // that is not held does nothing.
        m_pager.unlock();
        m_pager.m_depth = 0;
        throw;
    }
}

IndexPager::Scope::~Scope()
{
    if (--m_pager.m_depth > 0)
        return;
    if (m_pager.m_updateOpen) {
        // An update failed part way: what we hold in memory may be half changed, so it goes. Its
        // pages never reached the file unless it had begun writing them; the file then stays
        // marked, and the next operation reports the damage instead of using it.
        m_pager.m_updateOpen = false;
        m_pager.m_markWritten = false;
        m_pager.forget();
    }
    m_pager.unlock();
}

IndexPager::IndexPager(const QString &path, int fd) : m_path(path), m_fd(fd) {}

IndexPager::~IndexPager()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<IndexPager> IndexPager::open(const QString &path, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    bool writable = true;
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    // Only a refusal of write access is worth a second try for reading; other errors, such as a
    // missing file, are reported as they are. Scope later turns away writers by m_writable.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        writable = false;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        if (why)
            *why = systemError();
        return nullptr;
    }
    std::unique_ptr<IndexPager> pager(new IndexPager(path, fd));
    pager->m_writable = writable;
    try {
        pager->lock(Access::Read);
        pager->loadHeader();
        pager->unlock();
    } catch (const XbaseError &e) {
        if (why)
            *why = e.message();
        // The lock may still be held here; destroying the pager closes the descriptor, which drops
        // it.
        return nullptr;
    }
    return pager;
}

std::unique_ptr<IndexPager> IndexPager::create(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without O_TRUNC, because another process may be using the old file: it is cut in
    // startEmpty(), once the write lock is held and the old counter has been read.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot create index file \"%1\": %2").arg(path, systemError()));
    std::unique_ptr<IndexPager> pager(new IndexPager(path, fd));
    pager->lock(Access::Write);
    try {
        pager->startEmpty();
    } catch (...) {
        pager->unlock();
        throw;
    }
    pager->unlock();
    return pager;
}

std::unique_ptr<IndexPager> IndexPager::openInterrupted(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<IndexPager> pager(new IndexPager(path, fd));
    if (!pager->tryLockWrite())
        return nullptr;
    IndexPage raw;
    std::optional<IndexHeader> h;
    // Read under the lock: a writer that finished between the look and the lock cleared the mark.
    // The file may be shorter than its header says (a rebuild that died after cutting it): the
    // rebuild reads no page but the header, so that is no reason to leave the index unusable.
    if (::pread(fd, raw.data(), PageSize, 0) == PageSize && HeaderStamp::decode(raw.data()).updating)
        h = IndexHeader::decode(raw.data(), nullptr, true);
    if (!h) {
        pager->unlock();
        return nullptr;
    }
    pager->m_header = std::move(*h);
    pager->m_headerValid = true;
    pager->m_markWritten = true; // the mark is in the file already
    pager->m_depth = 1;
    return pager;
}

bool IndexPager::looksInterrupted(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockOffset;
    fl.l_len = 1;
    bool interrupted = false;
    // A shared lock conflicts only with a writer's, so readers do not disturb the question. When a
    // writer is at work the lock is refused and the answer stays false, since its mark is no
    // leftover.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        char stamp[StampSize];
        if (::pread(fd, stamp, StampSize, 0) == StampSize) {
            const HeaderStamp s = HeaderStamp::decode(stamp);
            interrupted = s.ours && s.updating;
        }
    }
    ::close(fd); // drops the lock
    return interrupted;
}

void IndexPager::letGo()
{
    if (m_depth == 0)
        return;
    m_depth = 0;
    unlock();
}

void IndexPager::startEmpty()
{
    // Other processes may hold the old file open with its pages cached: the counter carries on from
    // the old one (or starts from the clock when the old file was not ours), so they see a change.
    char stamp[StampSize] = {};
    // This has to come before the file is cut. A file just created gives 0 bytes and so takes the
    // clock; an old file of ours with counter 41 continues at 42.
    const bool readable = ::pread(m_fd, stamp, StampSize, 0) == StampSize;
    const HeaderStamp old = HeaderStamp::decode(stamp);
    m_header = IndexHeader();
    m_header.changeCounter =
        readable && old.ours ? old.changeCounter + 1 : quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    if (::ftruncate(m_fd, 0) != 0)
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot write index file \"%1\": %2").arg(m_path, systemError()));
    QByteArray page = *m_header.encode();
    // Filled up to a whole page, because loadHeader() reads PageSize bytes and would take a
    // shorter file for a truncated one.
    page.resize(PageSize, '\0');
    writeAt(page.constData(), PageSize, 0);
    dropCache();
    m_headerValid = true;
}

void IndexPager::lock(Access access)
{
    // The zeros matter: this kind of lock requires l_pid to be 0. It belongs to the open file
    // description and not to the process, so two pagers on one file within a process also exclude
    // each other.
    struct flock fl {};
    fl.l_type = access == Access::Write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockOffset;
    fl.l_len = 1;
    while (::fcntl(m_fd, F_OFD_SETLKW, &fl) == -1) {
        if (errno != EINTR)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot lock index file \"%1\": %2").arg(m_path, systemError()));
    }
}

bool IndexPager::tryLockWrite()
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockOffset;
    fl.l_len = 1;
    while (::fcntl(m_fd, F_OFD_SETLK, &fl) == -1) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void IndexPager::unlock()
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockOffset;
    fl.l_len = 1;
    ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

void IndexPager::refresh()
{
    char stamp[StampSize];
    readAt(stamp, StampSize, 0);
    const HeaderStamp s = HeaderStamp::decode(stamp);
    if (!s.ours)
        damaged(QStringLiteral("not an index file of this program"));
    // Checked before the counter: a writer that died before its header write left the old counter
    // in place, so the comparison below would find nothing wrong.
    if (s.updating)
        damaged(QStringLiteral("an update was interrupted"));
    if (m_headerValid && s.changeCounter == m_header.changeCounter) {
        // Trimming frees buffers and so ends references from page() and heads(). It runs only
        // here, at the start of an outermost scope, so pages fetched later in the operation stay
        // where they are.
        m_cache.trim(CacheLimit);
        return;
    }
    loadHeader();
}

void IndexPager::loadHeader()
{
    // Cleared first, so that after a throw further down the next refresh() reads the header again
    // whatever the counter says.
    m_headerValid = false;
    dropCache();
    IndexPage raw;
    readAt(raw.data(), PageSize, 0);
    QString why;
    std::optional<IndexHeader> h = IndexHeader::decode(raw.data(), &why);
    if (!h)
        damaged(why);
    struct stat st {};
    // The count includes the header page: a count of 10 needs at least 10 * PageSize bytes. A
    // longer file is accepted.
    if (::fstat(m_fd, &st) != 0 || st.st_size < off_t(h->pageCount) * PageSize)
        damaged(QStringLiteral("the file is shorter than its pages"));
    m_header = std::move(*h);
    m_headerValid = true;
}

void IndexPager::forget()
{
    m_headerValid = false;
    dropCache();
}

// Changed pages not yet committed are lost with the rest, so nothing may call this between a
// change and its commit unless the change is to be given up.
void IndexPager::dropCache()
{
    m_cache.clear();
    m_changed.clear();
}

const IndexPage *IndexPager::cached(quint32 number) const
{
    return m_cache.find(number);
}

qint64 IndexPager::fileSize() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot read index file \"%1\": %2").arg(m_path, systemError()));
    return qint64(st.st_size);
}

void IndexPager::damaged(const QString &what) const
{
    throw XbaseError(XbaseError::IndexDoesNotMatch,
                     QStringLiteral("Index file \"%1\" is damaged (%2). Delete the index file and re-create the index.")
                         .arg(m_path, what));
}

void IndexPager::readAt(char *buffer, qint64 size, qint64 offset) const
{
    while (size > 0) {
        // One call may deliver less than asked for, so the loop goes on from where it stopped; 0
        // means the end of the file came before the requested bytes did.
        const ssize_t n = ::pread(m_fd, buffer, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot read index file \"%1\": %2").arg(m_path, systemError()));
        if (n == 0)
            damaged(QStringLiteral("the file is truncated"));
        buffer += n;
        size -= n;
        offset += n;
    }
}

void IndexPager::writeAt(const char *buffer, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, buffer, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot write index file \"%1\": %2").arg(m_path, systemError()));
        buffer += n;
        size -= n;
        offset += n;
    }
}

const IndexPage &IndexPager::page(quint32 number)
{
    if (const IndexPage *p = m_cache.find(number))
        return *p;
    // Page 0 is the header and never goes through the cache. A number fresh from allocate() passes
    // this test although the file may not reach that far, so such a page must be written before it
    // is read.
    if (number == 0 || number >= m_header.pageCount)
        damaged(QStringLiteral("page %1 out of range").arg(number));
    IndexPage &p = m_cache.fill(number);
    readAt(p.data(), PageSize, qint64(number) * PageSize);
    if (!p.checksumMatches())
        damaged(QStringLiteral("page %1 checksum mismatch").arg(number));
    const QString layout = p.checkLayout();
    if (!layout.isEmpty())
        damaged(QStringLiteral("page %1: %2").arg(number).arg(layout));
    // Only now can find() see the page: a failed read or check above throws and leaves the slot
    // not current, so the next call reads the file again.
    m_cache.markCurrent(number);
    return p;
}

const PageHeads &IndexPager::heads(quint32 number)
{
    // The cache looks up the slot without a check, so the page has to be current before it is
    // asked for the search aid.
    page(number);
    return m_cache.heads(number);
}

// Sees the file alone, so changes waiting for commit() do not show. A bad page comes back as
// nullopt, but a failing or short read still throws.
std::optional<IndexPage> IndexPager::readUncached(quint32 number, QString *why) const
{
    if (number == 0 || number >= m_header.pageCount) {
        *why = QStringLiteral("page %1 out of range").arg(number);
        return std::nullopt;
    }
    IndexPage p;
    readAt(p.data(), PageSize, qint64(number) * PageSize);
    if (!p.checksumMatches()) {
        *why = QStringLiteral("page %1 checksum mismatch").arg(number);
        return std::nullopt;
    }
    const QString layout = p.checkLayout();
    if (!layout.isEmpty()) {
        *why = QStringLiteral("page %1: %2").arg(number).arg(layout);
        return std::nullopt;
    }
    return p;
}

void IndexPager::beginUpdate()
{
    m_updateOpen = true;
}

void IndexPager::markUpdating()
{
    // The mark stays in the file until a header write replaces it, so one write per update is
    // enough.
    if (m_markWritten)
        return;
    const char mark[4] = {1, 0, 0, 0};
    writeAt(mark, sizeof mark, UpdatingAt);
    m_markWritten = true;
}

void IndexPager::write(quint32 number, IndexPage page)
{
    beginUpdate();
    m_cache.store(number, page);
    m_changed.push_back(number);
}

IndexPage &IndexPager::update(quint32 number)
{
    page(number);
    beginUpdate();
    // The page is current already; this makes the search aid out of date. The caller changes the
    // page after this returns, so heads() must not be asked for it until the change is finished,
    // or it would keep a search aid of the half-changed page.
    m_cache.markCurrent(number);
    m_changed.push_back(number);
    return *m_cache.find(number);
}

void IndexPager::writeRun(quint32 first, std::vector<IndexPage> &pages)
{
    beginUpdate();
    markUpdating();
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].seal();
        // An older cached copy would otherwise be served by page(), or written over the new page
        // at commit().
        m_cache.forget(first + quint32(i));
    }
    // One write covers the vector, whose pages lie end to end in memory; it must not be empty.
    // Three pages from number 20 fill 20 to 22.
    writeAt(pages.front().data(), qint64(pages.size()) * PageSize, qint64(first) * PageSize);
}

void IndexPager::writeChangedPages()
{
    // A page changed twice is listed twice. Sorting 7, 3, 4, 7 and dropping the repeat leaves 3,
    // 4, 7, which goes out as two writes: 3 with 4, then 7.
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    std::vector<char> run;
    quint32 runFirst = 0;
    const auto flush = [&] {
        if (!run.empty())
            writeAt(run.data(), qint64(run.size()), qint64(runFirst) * PageSize);
        run.clear();
    };
    for (const quint32 number : m_changed) {
        // A page a later run wrote past the cache is in the file already, newer than this one.
        IndexPage *page = m_cache.find(number);
        if (!page)
            continue;
        page->seal();
        // The run's next number is its first plus its length: after 3 and 4 that is 3 + 2 = 5, so
        // 7 starts a new run.
        if (!run.empty() && number != runFirst + quint32(run.size() / PageSize))
            flush();
        if (run.empty())
            runFirst = number;
        run.insert(run.end(), page->data(), page->data() + PageSize);
        // Limits the copy buffer to 256 pages, however long the row of neighbours is.
        if (run.size() >= size_t(256) * PageSize)
            flush();
    }
    flush();
    m_changed.clear();
}

quint32 IndexPager::allocate()
{
    // Free pages form a chain through right(), ended by 0, which can be no free page. With head 9
    // and page 9 pointing to 4, this returns 9 and leaves 4 as the head.
    if (m_header.freeHead != 0) {
        const quint32 number = m_header.freeHead;
        const IndexPage &free = page(number);
        if (free.kind() != PageKind::Free)
            damaged(QStringLiteral("page %1 on the free list is in use").arg(number));
        m_header.freeHead = free.right();
        --m_header.freeCount;
        return number;
    }
    // One more page would wrap the 32-bit count to 0.
    if (m_header.pageCount == 0xFFFFFFFFu)
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Index file \"%1\" is full.").arg(m_path));
    return m_header.pageCount++;
}

// Puts the page at the front of the free chain, so the page released last is handed out first. Its
// old content is gone at once, and releasing a page twice would close the chain into a loop.
void IndexPager::release(quint32 number)
{
    IndexPage free(PageKind::Free, 0);
    free.setRight(m_header.freeHead);
    write(number, free);
    m_header.freeHead = number;
    ++m_header.freeCount;
}

void IndexPager::reset()
{
    m_header.tags.clear();
    m_header.pageCount = 1;
    m_header.freeHead = 0;
    m_header.freeCount = 0;
    dropCache();
    beginUpdate();
    // Cutting the file cannot be taken back, so the mark has to be there first; should the process
    // die before commit(), the next refresh() finds it.
    markUpdating();
    if (::ftruncate(m_fd, PageSize) != 0)
        throw XbaseError(XbaseError::AccessDenied,
                         QStringLiteral("Cannot write index file \"%1\": %2").arg(m_path, systemError()));
}

void IndexPager::commit()
{
    if (m_holding)
        return;
    // Raised in memory as well as in the file: after 41 becomes 42 in both, our own next refresh()
    // sees equal counters and keeps the cache, while other processes see a difference and reload.
    ++m_header.changeCounter;
    const std::optional<QByteArray> bytes = m_header.encode();
    // Encoding comes before any write of this function, so a full directory stops a plain update
    // with the file untouched. The raised counter goes away when the Scope forgets the header.
    if (!bytes)
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("The tag directory of index file \"%1\" is full.").arg(m_path));
    markUpdating();
    writeChangedPages();
    writeAt(bytes->constData(), bytes->size(), 0);
    // Reached only when all writes succeeded; a throw above leaves the update open for the Scope's
    // destructor to clean up.
    m_updateOpen = false;
    m_markWritten = false;
}

void IndexPager::hold()
{
    // The update stays open for the whole hold, because commit() returns before it clears the
    // flag. A process that dies meanwhile leaves the mark behind, even if no page was written.
    beginUpdate();
    markUpdating();
    m_holding = true;
    m_heldFailed = false;
}

void IndexPager::releaseHeld()
{
    if (!m_holding)
        return;
    // Must be cleared before commit(), which would otherwise return without writing.
    m_holding = false;
    if (m_heldFailed) {
        // What the cache holds may be half changed; the file stays marked for the index check.
        m_updateOpen = false;
        m_markWritten = false;
        forget();
        damaged(QStringLiteral("an update was interrupted"));
    }
    commit();
}

} // namespace remit::btree
