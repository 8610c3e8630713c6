/*
 * Edits and checks one index page in its on-disk form. Slots at the front hold entry offsets in
 * key order, while the entries themselves lie in order of insertion at the back, so inserting or
 * erasing shifts slots and keeps the free space in one block between the two. Changes make the
 * stored checksum stale, so a page must be sealed after its last change and before it is written.
 */
#include "platform/xbase/index/index_page.h"

#include <zlib.h>

namespace remit::btree {

namespace {

constexpr int ChecksumAt = 20;

} // namespace

IndexPage::IndexPage(PageKind kind, quint32 owner)
{
    m_bytes.fill(0);
    m_bytes[0] = char(kind);
    put32(4, owner);
    // The entry area starts at the page end, so it is empty.
    put16(16, PageSize);
}

// The view points into this page; an insert or erase can change the bytes under it.
QByteArrayView IndexPage::key(int i) const
{
    const int at = entryOffset(i);
    return QByteArrayView(m_bytes.data() + at + 1, quint8(m_bytes[size_t(at)]));
}

// Needs entries in order. Everything before `lo` is below the target and everything from `hi` on
// is not, so they meet at the insertion point.
int IndexPage::lowerBound(QByteArrayView key, quint32 recno) const
{
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareAt(mid, key, recno) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool IndexPage::insert(int i, QByteArrayView key, quint32 recno, quint32 child)
{
    const int size = entrySize(kind(), key.size());
    // The 2 bytes are for the new slot. A 10-byte key in an empty leaf takes 15 + 2 bytes: the
    // entry goes to 4081 and free space drops from 4072 to 4055.
    if (freeSpace() < size + 2)
        return false;
    const int at = heapStart() - size;
    char *p = m_bytes.data() + at;
    p[0] = char(key.size());
    if (!key.isEmpty())
        std::memcpy(p + 1, key.data(), size_t(key.size()));
    put32(at + 1 + int(key.size()), recno);
    if (kind() == PageKind::Branch)
        put32(at + 5 + int(key.size()), child);
    put16(16, at);

    const int n = count();
    char *slotArea = m_bytes.data() + PageHeaderSize;
    // Opens slot i while count() still has its old value; the regions overlap, hence memmove.
    std::memmove(slotArea + 2 * (i + 1), slotArea + 2 * i, size_t(2 * (n - i)));
    put16(PageHeaderSize + 2 * i, at);
    put16(2, n + 1);
    return true;
}

void IndexPage::erase(int i)
{
    // Offset and size are read first, as the move below overwrites the entry.
    const int at = entryOffset(i);
    const int size = entrySize(kind(), keyLength(i));
    const int heap = heapStart();
    // Close the gap so free space stays one block between the slotArea and the entries.
    std::memmove(m_bytes.data() + heap + size, m_bytes.data() + heap, size_t(at - heap));
    put16(16, heap + size);

    const int n = count();
    char *slotArea = m_bytes.data() + PageHeaderSize;
    std::memmove(slotArea + 2 * i, slotArea + 2 * (i + 1), size_t(2 * (n - i - 1)));
    put16(2, n - 1);
    // Entries below the erased one moved up by its size. Erasing 15 bytes at 4050 turns offset
    // 4030 into 4045, while 4065 stays.
    for (int k = 0; k < n - 1; ++k) {
        const int off = entryOffset(k);
        if (off < at)
            put16(PageHeaderSize + 2 * k, off + size);
    }
}

quint32 IndexPage::checksum() const
{
    const auto *p = reinterpret_cast<const Bytef *>(m_bytes.data());
    uLong crc = crc32(0L, p, ChecksumAt);
    // Leaves out the 4 bytes of the checksum itself, so storing it does not change the result.
    crc = crc32(crc, p + ChecksumAt + 4, PageSize - ChecksumAt - 4);
    return quint32(crc);
}

void IndexPage::seal()
{
    put32(ChecksumAt, checksum());
}

bool IndexPage::checksumMatches() const
{
    return get32(ChecksumAt) == checksum();
}

QString IndexPage::checkLayout() const
{
    const PageKind k = kind();
    if (k != PageKind::Leaf && k != PageKind::Branch && k != PageKind::Free)
        return QStringLiteral("unknown page kind %1").arg(int(k));
    const int n = count();
    const int heap = heapStart();
    // Until this holds, the slots cannot be read as offsets.
    if (heap > PageSize || PageHeaderSize + 2 * n > heap)
        return QStringLiteral("entry area out of bounds");
    if (k == PageKind::Free)
        return n == 0 ? QString() : QStringLiteral("free page holds entries");
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int at = entryOffset(i);
        if (at < heap || at >= PageSize)
            return QStringLiteral("entry %1 out of bounds").arg(i);
        const int len = keyLength(i);
        if (len > MaxKeyLength || at + entrySize(k, len) > PageSize)
            return QStringLiteral("entry %1 out of bounds").arg(i);
        total += entrySize(k, len);
    }
    // The entry sizes must add up to exactly the area from the heap start to the page end.
    if (total != PageSize - heap)
        return QStringLiteral("entries overlap or leave gaps");
    return {};
}

} // namespace remit::btree
