#pragma once

#include "platform/xbase/index/index_page.h"

#include <vector>

namespace remit::btree {

// A search aid kept beside a cached page, never written. It holds what a descent needs in one
// dense block: the page's kind, tag and count, the keys' common prefix, for every entry the next
// eight key bytes as one number (its head), its key length and record, and a branch's children.
// A binary search then reads that block instead of jumping about the page; it looks at the page
// only where two heads tie and a key goes on past its head, which short keys never do.
class PageHeads {
public:
    void build(const IndexPage &page);

    PageKind kind() const { return m_kind; }
    quint32 owner() const { return m_owner; }
    int count() const { return m_count; }
    quint32 child(int i) const { return quint32(m_words[size_t(m_childrenAt + i + 1)]); }

    int lowerBound(QByteArrayView key, quint32 recno) const;
    int upperBound(QByteArrayView key, quint32 recno) const;
    quint32 recno(int i) const { return quint32(aux(i)); }
    QByteArray key(int i) const;

private:
    // Negative when the key sorts before every entry, positive after every entry, 0 when it shares
    // the prefix; `head` is then the key's own head.
    int placeKey(QByteArrayView key, quint64 *head) const;
    static quint64 headOf(QByteArrayView key, qsizetype from);
    // Entry i against the key whose head is `head`: the sign of entry minus key.
    int compareAt(int i, quint64 head, QByteArrayView key, quint32 recno) const;
    quint64 aux(int i) const { return m_words[size_t(m_auxAt + i)]; }
    const char *prefix() const { return reinterpret_cast<const char *>(m_words.data()); }

    const IndexPage *m_page = nullptr;
    PageKind m_kind = PageKind::Free;
    quint32 m_owner = 0;
    int m_count = 0;
    int m_prefixLength = 0;
    int m_headsAt = 0;
    int m_auxAt = 0;
    int m_childrenAt = 0;
    std::vector<quint64> m_words; // prefix bytes, heads, key length << 32 | record, children from -1 on
};

} // namespace remit::btree
