#pragma once

#include "platform/xbase/index/index_header.h"
#include "platform/xbase/index/index_page.h"
#include "platform/xbase/index/index_page_cache.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace remit::btree {

// The index file as pages: the descriptor, the file lock, the header and a cache of pages.
//
// Every operation runs inside a Scope, which takes the file's lock and then compares the header's
// change counter with the one the cache was filled under; when another process changed the file,
// the cache is dropped and the header read again. An update changes pages in the cache only; its
// commit marks the file as being updated, writes every changed page once (neighbours in one write),
// and writes the header last, which clears the mark and bumps the counter. An update that fails
// before its commit leaves the file as it was.
class IndexPager {
public:
    enum class Access { Read, Write };

    class Scope {
    public:
        Scope(IndexPager &pager, Access access);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        IndexPager &m_pager;
    };

    // Null (with the reason) when the file is missing, not ours, or its header is not sound.
    static std::unique_ptr<IndexPager> open(const QString &path, QString *why);
    // An empty file with no tags, created or truncated under the lock.
    static std::unique_ptr<IndexPager> create(const QString &path);
    // A file that a writer left marked as being updated when it died: its lock taken for writing
    // without waiting (a writer still at work holds it) and kept, as by an outer Scope, until
    // letGo(); its header read despite the mark. Null when the file is not marked, is held, or its
    // header is damaged beyond the mark.
    static std::unique_ptr<IndexPager> openInterrupted(const QString &path);
    // Ends the hold openInterrupted() took.
    void letGo();
    // Whether the file is marked as being updated while its lock is free, asked without waiting.
    static bool looksInterrupted(const QString &path);
    ~IndexPager();

    const QString &path() const { return m_path; }
    IndexHeader &header() { return m_header; }

    // A page through the cache; checked (checksum, layout) when read from the file.
    const IndexPage &page(quint32 number);
    // The search aid of page `number` (read through the cache); valid until the page changes.
    const PageHeads &heads(quint32 number);
    // A page only when it is in the cache already.
    const IndexPage *cached(quint32 number) const;
    // Grows whenever the cache is dropped, so callers can tell whether page numbers they kept still mean the same.
    quint64 generation() const { return m_cache.generation(); }
    qint64 fileSize() const;
    // A page read past the cache, for walks over the whole file; nullopt (with the reason) when damaged.
    std::optional<IndexPage> readUncached(quint32 number, QString *why) const;

    // Opens an update; its pages go to the file at commit().
    void beginUpdate();
    // A changed page, kept in the cache and written at commit().
    void write(quint32 number, IndexPage page);
    // A page of the cache to change in place (read through it first), written at commit(): a
    // small change costs no copy of the page. Its search aid is made anew when next asked for.
    IndexPage &update(quint32 number);
    // Pages with consecutive numbers from `first`, written at once with one call (the file marked
    // as being updated first); not kept in the cache.
    void writeRun(quint32 first, std::vector<IndexPage> &pages);
    quint32 allocate();
    void release(quint32 number);
    // Frees every page and empties the directory, keeping the change counter running.
    void reset();
    // Ends the update: the mark, the changed pages, then the header with the new counter. While
    // updates are held it only notes that there is something to write.
    void commit();

    // Holds the file for many updates, inside a Scope for writing: the file is marked as being
    // updated at once, and every commit() until releaseHeld() stays in the cache. releaseHeld()
    // writes each changed page once and the header last. After heldUpdateFailed() (a change that
    // failed part way, its pages half made) it writes nothing, leaves the file marked and throws.
    void hold();
    void releaseHeld();
    bool holding() const { return m_holding; }
    void heldUpdateFailed() { m_heldFailed = true; }

    // Reads the header again whatever the counter says, for a check that trusts nothing in memory.
    void reload() { loadHeader(); }
    // Drops the cache, e.g. after a bulk build wrote past it.
    void dropCache();
    [[noreturn]] void damaged(const QString &what) const;

private:
    IndexPager(const QString &path, int fd);
    void lock(Access access);
    bool tryLockWrite();
    void unlock();
    void refresh();
    void startEmpty();
    void loadHeader();
    void forget();
    void readAt(char *buffer, qint64 size, qint64 offset) const;
    void writeAt(const char *buffer, qint64 size, qint64 offset);
    // Marks the file as being updated, once per update, before its first page is written.
    void markUpdating();
    void writeChangedPages();

    QString m_path;
    int m_fd = -1;
    bool m_writable = true;
    int m_depth = 0;
    Access m_access = Access::Read; // of the outermost scope while m_depth > 0
    bool m_updateOpen = false;
    bool m_markWritten = false;
    bool m_holding = false;
    bool m_heldFailed = false;
    std::vector<quint32> m_changed; // pages written to the cache in this update, not yet to the file
    IndexHeader m_header;
    bool m_headerValid = false;
    PageCache m_cache;
};

} // namespace remit::btree
