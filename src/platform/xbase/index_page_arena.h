#pragma once

#include "platform/xbase/index_page.h"

#include <vector>

namespace remit::btree {

// Buffers for cached pages, cut from 2 MiB blocks the kernel may back with huge pages: random
// seeks over a large cache then miss the TLB far less than with one allocation per page.
class PageArena {
public:
    PageArena() = default;
    PageArena(const PageArena &) = delete;
    PageArena &operator=(const PageArena &) = delete;
    ~PageArena();

    IndexPage *take();
    void give(IndexPage *page) { m_free.push_back(page); }

private:
    std::vector<void *> m_blocks;
    std::vector<IndexPage *> m_free;
};

} // namespace remit::btree
