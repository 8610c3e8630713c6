/*
 * Packs one page's search data into a vector of 64-bit words and answers searches from it. build()
 * lays out prefix, heads, lengths with records, and children in that order; a lookup places the
 * key against the prefix, then bisects by head, length and record. Long keys are still read from
 * the page, so it must stay in place, and build() must run again after a change.
 */
#include "platform/xbase/index/index_page_heads.h"

namespace remit::btree {

quint64 PageHeads::headOf(QByteArrayView key, qsizetype from)
{
    // Big endian, padded with zero bytes: heads that differ order their keys the way the bytes do.
    quint64 head = 0;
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
        // Entries are in key order, so what the first and last key share, the keys between them
        // share too.
        while (common < first.size() && common < last.size() && first[common] == last[common])
            ++common;
    }
    m_prefixLength = int(common);
    // Offsets count words: a 4-byte prefix takes (4 + 7) / 8 = 1 word, so 2 entries have heads at
    // 1, lengths at 3 and children at 5.
    m_headsAt = (m_prefixLength + 7) / 8;
    m_auxAt = m_headsAt + m_count;
    m_childrenAt = m_auxAt + m_count;
    m_words.assign(size_t(m_childrenAt + (m_kind == PageKind::Branch ? m_count + 1 : 0)), 0);
    if (common > 0)
        std::memcpy(m_words.data(), page.key(0).data(), size_t(common));
    for (int i = 0; i < m_count; ++i) {
        m_words[size_t(m_headsAt + i)] = headOf(page.key(i), common);
        m_words[size_t(m_auxAt + i)] = quint64(page.key(i).size()) << 32 | page.recno(i);
    }
    if (m_kind == PageKind::Branch) {
        for (int i = -1; i < m_count; ++i)
            m_words[size_t(m_childrenAt + i + 1)] = page.child(i);
    }
}

int PageHeads::placeKey(QByteArrayView key, quint64 *head) const
{
    // With prefix "ABCD", the key "AB" ties on 2 bytes and then sorts first for being shorter.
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

int PageHeads::compareAt(int i, quint64 head, QByteArrayView key, quint32 recno) const
{
    const quint64 h = m_words[size_t(m_headsAt + i)];
    if (h != head)
        return h < head ? -1 : 1;
    const qsizetype length = qsizetype(aux(i) >> 32);
    const qsizetype inHead = m_prefixLength + 8;
    // With a 4-byte prefix, 12 bytes are covered; two longer keys may differ further on, which
    // only the page can tell.
    if (length > inHead && key.size() > inHead)
        return m_page->compareAt(i, key, recno);
    // Equal heads and at least one key ends inside its head: the shorter key is the lower one,
    // since the padding bytes it was filled with are zeros the longer key has too.
    if (length != key.size())
        return length < key.size() ? -1 : 1;
    return recno == this->recno(i) ? 0 : (this->recno(i) < recno ? -1 : 1);
}

int PageHeads::lowerBound(QByteArrayView key, quint32 recno) const
{
    quint64 head = 0;
    if (const int place = placeKey(key, &head))
        return place < 0 ? 0 : m_count;
    // For one short key under records 3, 5 and 8, a search for record 5 gives 1 here and 2 in
    // upperBound().
    int lo = 0, hi = m_count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareAt(mid, head, key, recno) < 0)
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
    int lo = 0, hi = m_count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareAt(mid, head, key, recno) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

QByteArray PageHeads::key(int i) const
{
    const qsizetype length = qsizetype(aux(i) >> 32);
    if (length > m_prefixLength + 8)
        return m_page->key(i).toByteArray();
    QByteArray out(length, Qt::Uninitialized);
    std::memcpy(out.data(), prefix(), size_t(m_prefixLength));
    const quint64 head = m_words[size_t(m_headsAt + i)];
    // The head's top byte comes first: k = m_prefixLength shifts by 56, the next k by 48.
    for (qsizetype k = m_prefixLength; k < length; ++k)
        out[k] = char(head >> (8 * (7 - (k - m_prefixLength))));
    return out;
}

} // namespace remit::btree
