/*
 * Hands out page buffers from a free list and cuts a new block into pages when the list is empty.
 * Returned pages are reused last in, first out, and their memory is released only with the arena,
 * so no page may be used after that.
 */
#include "platform/xbase/index_page_arena.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace remit::btree {

namespace {

constexpr size_t BlockSize = 2 * 1024 * 1024;

} // namespace

PageArena::~PageArena()
{
    for (void *block : m_blocks)
        std::free(block);
}

IndexPage *PageArena::take()
{
    if (m_free.empty()) {
        void *block = std::aligned_alloc(BlockSize, BlockSize);
        if (!block)
            throw std::bad_alloc();
        ::madvise(block, BlockSize, MADV_HUGEPAGE); // a hint: without it the cache still works
        m_blocks.push_back(block);
        auto *pages = static_cast<char *>(block);
        // Pages are pushed from the block's end, so take() pops the lowest address first. PageSize
        // must divide BlockSize, or the unsigned counter would wrap past zero.
        for (size_t at = BlockSize; at > 0; at -= PageSize)
            m_free.push_back(new (pages + at - PageSize) IndexPage());
    }
    IndexPage *page = m_free.back();
    m_free.pop_back();
    return page;
}

} // namespace remit::btree
