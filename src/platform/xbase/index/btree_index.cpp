#include "platform/xbase/index/btree_index.h"

#include "platform/xbase/xbase_error.h"

namespace remit {

using btree::IndexPage;
using btree::IndexTag;
using btree::PageKind;

namespace {

// Positions carry 64-bit record numbers; the file holds 32-bit ones, so anything past them sorts
// after every stored entry of its key.
quint32 storedRecno(qint64 recno)
{
    return recno <= 0 ? 0u : (recno > 0xFFFFFFFFll ? 0xFFFFFFFFu : quint32(recno));
}

// The smallest key above every key that begins with `prefix`; empty when there is none.
QByteArray prefixEnd(QByteArray prefix)
{
    while (!prefix.isEmpty() && quint8(prefix.back()) == 0xFF)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = char(quint8(prefix.back()) + 1);
    return prefix;
}

} // namespace

BtreeIndex::BtreeIndex(std::unique_ptr<btree::IndexPager> pager) : m_pager(std::move(pager)) {}

QString BtreeIndex::path() const
{
    return m_pager->path();
}

QStringList BtreeIndex::tagNames() const
{
    Scope scope(*m_pager, Access::Read);
    QStringList names;
    for (const IndexTag &t : m_pager->header().tags)
        names << t.name;
    return names;
}

bool BtreeIndex::hasTag(const QString &name) const
{
    Scope scope(*m_pager, Access::Read);
    return m_pager->header().find(name) >= 0;
}

IndexFile::TagInfo BtreeIndex::tagInfo(const QString &name) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(name);
    return {t.name, t.expression, t.filter, t.descending};
}

IndexTag &BtreeIndex::tagFor(const QString &name) const
{
    const int i = m_pager->header().find(name);
    if (i < 0)
        throw XbaseError(XbaseError::TagNotFound, QStringLiteral("Index tag is not found."));
    return m_pager->header().tags[size_t(i)];
}

const btree::PageHeads &BtreeIndex::treeHeads(const IndexTag &tag, quint32 number, int level) const
{
    const btree::PageHeads &heads = m_pager->heads(number);
    const PageKind expected = level == tag.height ? PageKind::Leaf : PageKind::Branch;
    if (heads.kind() != expected || heads.owner() != tag.serial || level > tag.height)
        m_pager->damaged(QStringLiteral("page %1 does not belong where tag %2 points").arg(number).arg(tag.name));
    return heads;
}

const IndexPage &BtreeIndex::treePage(const IndexTag &tag, quint32 number, int level) const
{
    treeHeads(tag, number, level);
    return m_pager->page(number);
}

quint32 BtreeIndex::descend(const IndexTag &tag, QByteArrayView key, quint32 recno, Path *path) const
{
    // The search aids alone answer, so a descent through cached pages touches little memory. The
    // leaf's own aid is left to the caller: an insert searches the page itself, and the leaf it
    // changes would need a new aid after every insert.
    quint32 number = tag.root;
    for (int level = 1;; ++level) {
        if (level >= tag.height) {
            const IndexPage &leaf = m_pager->page(number);
            if (level > tag.height || leaf.kind() != PageKind::Leaf || leaf.owner() != tag.serial)
                m_pager->damaged(
                    QStringLiteral("page %1 does not belong where tag %2 points").arg(number).arg(tag.name));
            if (path)
                path->push_back({number, -1});
            return number;
        }
        const btree::PageHeads &heads = treeHeads(tag, number, level);
        const int slot = heads.upperBound(key, recno) - 1;
        if (path)
            path->push_back({number, slot});
        number = heads.child(slot);
    }
}

quint32 BtreeIndex::leafFor(const IndexTag &tag, QByteArrayView key, quint32 recno) const
{
    // A walk mostly stays in one leaf: when the cache still holds it and the position falls inside
    // it, the leaf alone answers, since the leaves split the order into consecutive runs.
    if (m_lastLeaf != 0 && m_lastLeafGeneration == m_pager->generation()) {
        const IndexPage *p = m_pager->cached(m_lastLeaf);
        if (p && p->isLeaf() && p->owner() == tag.serial && p->count() > 0 && p->compareAt(0, key, recno) <= 0
            && p->compareAt(p->count() - 1, key, recno) >= 0)
            return m_lastLeaf;
    }
    const quint32 leaf = descend(tag, key, recno, nullptr);
    m_lastLeaf = leaf;
    m_lastLeafGeneration = m_pager->generation();
    return leaf;
}

OrderPosition BtreeIndex::forwardFrom(const IndexTag &tag, quint32 leaf, int slot) const
{
    const btree::PageHeads *p = &treeHeads(tag, leaf, tag.height);
    for (quint32 steps = 0; slot >= p->count(); ++steps) {
        const quint32 right = m_pager->page(leaf).right();
        if (right == 0)
            return {};
        if (steps > m_pager->header().pageCount)
            m_pager->damaged(QStringLiteral("the leaves of tag %1 run in a circle").arg(tag.name));
        leaf = right;
        p = &treeHeads(tag, leaf, tag.height);
        slot = 0;
    }
    return {p->key(slot), qint64(p->recno(slot))};
}

OrderPosition BtreeIndex::backwardFrom(const IndexTag &tag, quint32 leaf, int slot) const
{
    const btree::PageHeads *p = &treeHeads(tag, leaf, tag.height);
    for (quint32 steps = 0; slot < 0; ++steps) {
        const quint32 left = m_pager->page(leaf).left();
        if (left == 0)
            return {};
        if (steps > m_pager->header().pageCount)
            m_pager->damaged(QStringLiteral("the leaves of tag %1 run in a circle").arg(tag.name));
        leaf = left;
        p = &treeHeads(tag, leaf, tag.height);
        slot = p->count() - 1;
    }
    return {p->key(slot), qint64(p->recno(slot))};
}

OrderPosition BtreeIndex::lastOf(const IndexTag &tag) const
{
    quint32 number = tag.root;
    for (int level = 1;; ++level) {
        const btree::PageHeads &heads = treeHeads(tag, number, level);
        if (heads.kind() == PageKind::Leaf)
            return backwardFrom(tag, number, heads.count() - 1);
        number = heads.child(heads.count() - 1);
    }
}

qint64 BtreeIndex::entryCount(const QString &tag) const
{
    Scope scope(*m_pager, Access::Read);
    return qint64(tagFor(tag).entries);
}

OrderPosition BtreeIndex::first(const QString &tag) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(tag);
    return forwardFrom(t, descend(t, {}, 0, nullptr), 0);
}

OrderPosition BtreeIndex::last(const QString &tag) const
{
    Scope scope(*m_pager, Access::Read);
    return lastOf(tagFor(tag));
}

OrderPosition BtreeIndex::next(const QString &tag, const OrderPosition &at) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(tag);
    if (at.atEnd())
        return {};
    const quint32 recno = storedRecno(at.recno);
    const quint32 leaf = leafFor(t, at.key, recno);
    OrderPosition after = forwardFrom(t, leaf, m_pager->heads(leaf).upperBound(at.key, recno));
    // A branch key that disagrees with its leaves sends the descent into a neighbour, and the step
    // would come back where it started: a walk over such a file would never end.
    if (!after.atEnd() && btree::compareEntries(after.key, storedRecno(after.recno), at.key, recno) <= 0)
        m_pager->damaged(QStringLiteral("tag %1 does not move forward past an entry").arg(t.name));
    return after;
}

OrderPosition BtreeIndex::prev(const QString &tag, const OrderPosition &at) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(tag);
    if (at.atEnd())
        return {};
    const quint32 recno = storedRecno(at.recno);
    const quint32 leaf = leafFor(t, at.key, recno);
    OrderPosition before = backwardFrom(t, leaf, m_pager->heads(leaf).lowerBound(at.key, recno) - 1);
    if (!before.atEnd() && btree::compareEntries(before.key, storedRecno(before.recno), at.key, recno) >= 0)
        m_pager->damaged(QStringLiteral("tag %1 does not move back past an entry").arg(t.name));
    return before;
}

OrderPosition BtreeIndex::seek(const QString &tag, const QByteArray &key, bool *found) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(tag);
    const quint32 leaf = descend(t, key, 0, nullptr);
    OrderPosition at = forwardFrom(t, leaf, m_pager->heads(leaf).lowerBound(key, 0));
    if (found)
        *found = !at.atEnd() && at.key.startsWith(key);
    return at;
}

OrderPosition BtreeIndex::seekLast(const QString &tag, const QByteArray &key, bool *found) const
{
    Scope scope(*m_pager, Access::Read);
    const IndexTag &t = tagFor(tag);
    // Every key that begins with `key` lies below the prefix's end, and nothing else between them
    // and `key`: the last entry below that end is the answer, found or not.
    const QByteArray end = prefixEnd(key);
    OrderPosition at;
    if (end.isEmpty()) {
        at = lastOf(t);
    } else {
        const quint32 leaf = descend(t, end, 0, nullptr);
        at = backwardFrom(t, leaf, m_pager->heads(leaf).lowerBound(end, 0) - 1);
    }
    if (found)
        *found = !at.atEnd() && at.key.startsWith(key);
    return at;
}

} // namespace remit
