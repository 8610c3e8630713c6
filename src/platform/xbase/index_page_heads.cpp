/*
 * Speeds up binary search within one index page. build() packs the prefix shared by all keys, the
 * next eight bytes of each key and a branch's child numbers into one array of 64-bit words. A
 * search places the key against the prefix, then compares heads as integers and asks the page only
 * when heads are equal. The page is held by pointer, so it must outlive this object, and build()
 * must run again after the page changes.
 */
#include "platform/xbase/index_page_heads.h"

namespace remit::btree {

quint64 PageHeads::headOf(QByteArrayView key, qsizetype from)
{
    // Big endian, padded with zero bytes: heads that differ order their keys the way the bytes do.
    quint64 head = 0;
    // From offset 1, "abc" gives 62 63 and six zero bytes. A key that really ends in zero bytes
    // can give the same head, so equal heads do not prove equal keys.
    for (qsizetype i = from; i < from + 8; ++i)
        head = head << 8 | (i < key.size() ? quint8(key[i]) : 0u);
    return head;
}

void PageHeads::build(const IndexPage &page)
{
    m_page = &page;
    m_kind = page.kind();
    m_owner = page.owner();
    m_count = m_kind == PageKind::Free ? 0 : page.count();
    qsizetype common = 0;
    if (m_count > 0) {
        const QByteArrayView first = page.key(0);
        const QByteArrayView last = page.key(m_count - 1);
        // Keys in a page are sorted, so whatever the first and last share, all those between share
        // too.
        while (common < first.size() && common < last.size() && first[common] == last[common])
            ++common;
    }
    m_prefixLength = int(common);
    // Rounded up to whole words: a 10-byte prefix takes two, and the heads start at word 2.
    m_headsAt = (m_prefixLength + 7) / 8;
    m_childrenAt = m_headsAt + m_count;
    m_words.assign(size_t(m_childrenAt + (m_kind == PageKind::Branch ? m_count + 1 : 0)), 0);
    if (common > 0)
        std::memcpy(m_words.data(), page.key(0).data(), size_t(common));
    for (int i = 0; i < m_count; ++i)
        m_words[size_t(m_headsAt + i)] = headOf(page.key(i), common);
    if (m_kind == PageKind::Branch) {
        // A branch has one child more than it has entries; child -1, left of the first entry, goes
        // into the first slot.
        for (int i = -1; i < m_count; ++i)
            m_words[size_t(m_childrenAt + i + 1)] = page.child(i);
    }
}

// A negative or positive result puts the key before or after every entry, and `*head` is then left
// unset. Zero means the key starts with the whole prefix and the heads must decide.
int PageHeads::placeKey(QByteArrayView key, quint64 *head) const
{
    const qsizetype n = std::min(key.size(), qsizetype(m_prefixLength));
    if (n > 0) {
        if (const int c = std::memcmp(key.data(), prefix(), size_t(n)))
            return c;
    }
    if (key.size() < m_prefixLength)
        return -1; // shorter than a prefix every entry has
    *head = headOf(key, m_prefixLength);
    return 0;
}

// Gives the first entry not below the key and record number, or m_count when all are below. An
// empty page gives 0.
int PageHeads::lowerBound(QByteArrayView key, quint32 recno) const
{
    quint64 head = 0;
    if (const int place = placeKey(key, &head))
        return place < 0 ? 0 : m_count;
    const quint64 *heads = m_words.data() + m_headsAt;
    int lo = 0, hi = m_count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (heads[mid] < head || (heads[mid] == head && m_page->compareAt(mid, key, recno) < 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int PageHeads::upperBound(QByteArrayView key, quint32 recno) const
{
    quint64 head = 0;
    if (const int place = placeKey(key, &head))
        return place < 0 ? 0 : m_count;
    const quint64 *heads = m_words.data() + m_headsAt;
    int lo = 0, hi = m_count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // The <= steps past an entry equal in both key and record number, which is the one
        // difference from lowerBound().
        if (heads[mid] < head || (heads[mid] == head && m_page->compareAt(mid, key, recno) <= 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace remit::btree
