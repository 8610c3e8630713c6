#pragma once

#include "platform/xbase/limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <array>
#include <cstring>

namespace remit::btree {

// One 4 KiB page of the index file (docs/formats/index.md). Entries stay in their on-disk form:
// a slot array of offsets grows up from the page header, the entries grow down from the page end,
// so a cached page is searched in place without decoding.
constexpr int PageSize = 4096;
constexpr int PageHeaderSize = 24;
constexpr int MaxKeyLength = limits::MaxKeyLength;
constexpr int PageCapacity = PageSize - PageHeaderSize;

enum class PageKind : quint8 { Leaf = 1, Branch = 2, Free = 3 };

// Unsigned byte order of keys, then record order: the order of every tag.
inline int compareEntries(QByteArrayView a, quint32 ra, QByteArrayView b, quint32 rb)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n)))
            return c;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return ra == rb ? 0 : (ra < rb ? -1 : 1);
}

class IndexPage {
public:
    IndexPage() { m_bytes.fill(0); }
    IndexPage(PageKind kind, quint32 owner);

    char *data() { return m_bytes.data(); }
    const char *data() const { return m_bytes.data(); }

    PageKind kind() const { return PageKind(quint8(m_bytes[0])); }
    bool isLeaf() const { return kind() == PageKind::Leaf; }
    int count() const { return get16(2); }
    quint32 owner() const { return get32(4); }
    // Leaf: the previous leaf. Branch: the child below the first separator.
    quint32 left() const { return get32(8); }
    // Leaf: the next leaf. Free page: the next free page.
    quint32 right() const { return get32(12); }
    void setLeft(quint32 page) { put32(8, page); }
    void setRight(quint32 page) { put32(12, page); }

    QByteArrayView key(int i) const;
    quint32 recno(int i) const { return get32(entryOffset(i) + 1 + keyLength(i)); }
    // Branch: the child holding entries from separator i up to separator i + 1; i == -1 is left().
    quint32 child(int i) const { return i < 0 ? left() : get32(entryOffset(i) + 5 + keyLength(i)); }

    // The first entry not below (key, recno); count() when none. Searches of cached pages go
    // through their PageHeads instead.
    int lowerBound(QByteArrayView key, quint32 recno) const;
    int compareAt(int i, QByteArrayView key, quint32 recno) const
    {
        return compareEntries(this->key(i), this->recno(i), key, recno);
    }

    static int entrySize(PageKind kind, qsizetype keyLength)
    {
        return int(keyLength) + (kind == PageKind::Branch ? 9 : 5);
    }
    int freeSpace() const { return heapStart() - PageHeaderSize - 2 * count(); }
    int usedSpace() const { return PageCapacity - freeSpace(); }
    // False when the entry does not fit; the page is then unchanged.
    bool insert(int i, QByteArrayView key, quint32 recno, quint32 child = 0);
    void erase(int i);

    // Checksum over the page, stored in it before every write and tested after every read.
    void seal();
    bool checksumMatches() const;
    // Empty when the slot array and entries stay inside the page, else what is wrong.
    QString checkLayout() const;

private:
    int heapStart() const { return get16(16); }
    int entryOffset(int i) const { return get16(PageHeaderSize + 2 * i); }
    int keyLength(int i) const { return quint8(m_bytes[size_t(entryOffset(i))]); }
    quint32 checksum() const;

    // Integers on disk are little endian whatever the machine.
    int get16(int at) const { return qFromLittleEndian<quint16>(m_bytes.data() + at); }
    quint32 get32(int at) const { return qFromLittleEndian<quint32>(m_bytes.data() + at); }
    void put16(int at, int v) { qToLittleEndian<quint16>(quint16(v), m_bytes.data() + at); }
    void put32(int at, quint32 v) { qToLittleEndian<quint32>(v, m_bytes.data() + at); }

    std::array<char, PageSize> m_bytes;
};

} // namespace remit::btree
