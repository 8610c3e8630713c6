/*
 * Serves pages from heap buffers found by page number. A read goes through fill() and then
 * markCurrent(), or store() does both; lookups then succeed until forget(), clear() or trim() ends
 * that.
 */
#include "platform/xbase/index/index_page_cache.h"

namespace remit::btree {

PageCache::Slot &PageCache::slot(quint32 number)
{
    if (number >= m_slots.size())
        m_slots.resize(size_t(number) + 1);
    Slot &s = m_slots[number];
    if (!s.cached) {
        s.cached = std::make_unique<CachedPage>();
        ++m_buffers;
    }
    return s;
}

const IndexPage *PageCache::find(quint32 number) const
{
    if (number >= m_slots.size() || m_slots[number].generation != m_generation)
        return nullptr;
    return &m_slots[number].cached->page;
}

IndexPage &PageCache::fill(quint32 number)
{
    Slot &s = slot(number);
    // The running generation starts at 1 and only grows, so 0 is never current and a read that
    // fails half way stays invisible to find().
    s.generation = 0;
    return s.cached->page;
}

void PageCache::markCurrent(quint32 number)
{
    Slot &s = m_slots[number];
    s.generation = m_generation;
    s.cached->headsBuilt = false;
}

void PageCache::store(quint32 number, const IndexPage &page)
{
    fill(number) = page;
    markCurrent(number);
}

void PageCache::forget(quint32 number)
{
    if (number < m_slots.size())
        m_slots[number].generation = 0;
}

const PageHeads &PageCache::heads(quint32 number)
{
    CachedPage &c = *m_slots[number].cached;
    if (!c.headsBuilt) {
        c.heads.build(c.page);
        c.headsBuilt = true;
    }
    return c.heads;
}

void PageCache::trim(size_t limit)
{
    if (m_buffers <= limit)
        return;
    // With a limit of 100, 150 buffers lose the stale pages and the current ones that are not
    // branches, while 201 lose everything.
    const bool all = m_buffers > limit * 2;
    for (Slot &s : m_slots) {
        if (s.cached && (all || s.generation != m_generation || s.cached->page.kind() != PageKind::Branch)) {
            s.cached.reset();
            s.generation = 0;
            --m_buffers;
        }
    }
}

} // namespace remit::btree
