#pragma once

#include "platform/xbase/index/index_page.h"
#include "platform/xbase/index/index_page_heads.h"

#include <memory>
#include <utility>
#include <vector>

namespace remit::btree {

// The pages one open index holds in memory, by page number, each with its search aid. Pages are
// current only for the cache's present generation, so dropping everything is one increment and
// the buffers are used again.
class PageCache {
public:
    const IndexPage *find(quint32 number) const;
    IndexPage *find(quint32 number) { return const_cast<IndexPage *>(std::as_const(*this).find(number)); }
    // The buffer to read page `number` into; it becomes current with markCurrent().
    IndexPage &fill(quint32 number);
    void markCurrent(quint32 number);
    void store(quint32 number, const IndexPage &page);
    void forget(quint32 number);
    void clear() { ++m_generation; }
    // Grows with every clear(), so callers can tell whether page numbers they kept still mean the same.
    quint64 generation() const { return m_generation; }
    // The search aid of a current page; valid until the page changes.
    const PageHeads &heads(quint32 number);
    // Beyond `limit` buffers the leaves go first, branches stay.
    void trim(size_t limit);

private:
    struct CachedPage {
        PageHeads heads; // first, so a descent reads it without touching the page
        bool headsBuilt = false;
        IndexPage page;
    };
    struct Slot {
        quint64 generation = 0;
        std::unique_ptr<CachedPage> cached;
    };
    Slot &slot(quint32 number);

    std::vector<Slot> m_slots;
    size_t m_buffers = 0;
    quint64 m_generation = 1;
};

} // namespace remit::btree
