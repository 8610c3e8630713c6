/*
 * Checks the index file under a read lock and returns a problem as text, or an empty string when
 * none is found. The full check descends each tag's tree from its root, then follows the free
 * list, then looks for pages neither of them reached. One byte per page, shared by these steps,
 * records which pages are taken, so the order of the steps matters. The quick check instead
 * follows the two outer paths of each tree.
 */
#include "platform/xbase/index/btree_index.h"

#include "platform/xbase/xbase_error.h"

namespace remit {

using btree::IndexPage;
using btree::IndexTag;
using btree::PageKind;

QString BtreeIndex::verify() const
{
    try {
        Scope scope(*m_pager, Access::Read);
        // Reloading comes after the lock is taken, so the page count and tag directory used below
        // cannot change under the checks.
        m_pager->reload();
        return checkFile();
    } catch (const XbaseError &e) {
        // A failure to lock or read that throws an XbaseError is reported like a problem found in
        // the file.
        return e.message();
    }
}

QString BtreeIndex::verifyEdges() const
{
    try {
        Scope scope(*m_pager, Access::Read);
        m_pager->reload();
        const btree::IndexHeader &h = m_pager->header();
        // The product needs 64 bits: 1048576 pages of 4096 bytes are already 4 GiB, which a 32-bit
        // product would wrap to 0.
        if (m_pager->fileSize() != qint64(h.pageCount) * btree::PageSize)
            return QStringLiteral("the file size does not match its %1 pages").arg(h.pageCount);
        for (const IndexTag &t : h.tags) {
            for (const bool last : {false, true}) {
                const QString problem = checkEdge(t, last);
                if (!problem.isEmpty())
                    return QStringLiteral("tag %1: %2").arg(t.name, problem);
            }
        }
        return {};
    } catch (const XbaseError &e) {
        return e.message();
    }
}

// The pages from the root down the first (or the last) child to a leaf, read past the cache.
QString BtreeIndex::checkEdge(const IndexTag &tag, bool last) const
{
    quint32 number = tag.root;
    // Levels count from 1 at the root, so with a height of 3 levels 1 and 2 must be branches and
    // level 3 a leaf.
    for (int level = 1; level <= tag.height; ++level) {
        QString why;
        const std::optional<IndexPage> page = m_pager->readUncached(number, &why);
        if (!page)
            return why;
        const bool leafLevel = level == tag.height;
        if (page->owner() != tag.serial || page->kind() != (leafLevel ? PageKind::Leaf : PageKind::Branch))
            return QStringLiteral("page %1 is not a page of the tag at level %2").arg(number).arg(level);
        if (leafLevel) {
            // The first leaf has no left neighbour and the last no right one; 0 stands for no
            // page, as page 0 is the header.
            if ((last ? page->right() : page->left()) != 0)
                return QStringLiteral("leaf %1 links past the end of the tag").arg(number);
            // An empty leaf is accepted just as the root of a tag without entries.
            if (page->count() == 0 && (tag.entries != 0 || tag.height != 1))
                return QStringLiteral("leaf %1 is empty").arg(number);
            return {};
        }
        // Child -1 lies below the first separator. With 3 separators the children are -1 to 2, so
        // the last is count() - 1; with none, both directions take child -1.
        number = page->child(last ? page->count() - 1 : -1);
    }
    return QStringLiteral("the tag has no levels");
}

QString BtreeIndex::checkFile() const
{
    const btree::IndexHeader &h = m_pager->header();
    if (m_pager->fileSize() != qint64(h.pageCount) * btree::PageSize)
        return QStringLiteral("the file size does not match its %1 pages").arg(h.pageCount);

    // Sized by the page count, so checkNode() can also use its size as the limit for page numbers.
    // Page 0, the header, counts as taken from the start.
    std::vector<quint8> seen(h.pageCount, 0);
    seen[0] = 1;
    for (size_t i = 0; i < h.tags.size(); ++i) {
        const IndexTag &t = h.tags[i];
        // find() returns the first match ignoring case. With "A" at 0 and "a" at 2, the lookup for
        // position 2 gives 0 and exposes the duplicate.
        if (h.find(t.name) != int(i))
            return QStringLiteral("tag %1 appears twice").arg(t.name);
        std::vector<std::array<quint32, 4>> leaves;
        QString problem = checkNode(t, t.root, 1, std::nullopt, std::nullopt, seen, leaves);
        if (problem.isEmpty()) {
            quint64 entries = 0;
            // checkNode() collects leaves from left to right, so each must link to its neighbours
            // in this list. For leaves 5, 9, 7, leaf 9 needs left 5 and right 7, while leaf 5
            // needs left 0 and leaf 7 right 0.
            for (size_t k = 0; k < leaves.size() && problem.isEmpty(); ++k) {
                const quint32 before = k > 0 ? leaves[k - 1][0] : 0;
                const quint32 after = k + 1 < leaves.size() ? leaves[k + 1][0] : 0;
                if (leaves[k][1] != before || leaves[k][2] != after)
                    problem = QStringLiteral("the links of leaf %1 are wrong").arg(leaves[k][0]);
            }
            // The owner test in checkNode() tells tags apart by serial alone, so two tags with one
            // serial would make it meaningless.
            for (const IndexTag &other : h.tags) {
                if (&other != &t && other.serial == t.serial)
                    problem = QStringLiteral("shares its pages' mark with tag %1").arg(other.name);
            }
            if (problem.isEmpty()) {
                for (const auto &leaf : leaves)
                    entries += leaf[3];
                if (entries != t.entries)
                    problem = QStringLiteral("holds %1 entries, the directory says %2").arg(entries).arg(t.entries);
            }
        }
        if (!problem.isEmpty())
            return QStringLiteral("tag %1: %2").arg(t.name, problem);
    }

    quint32 free = 0;
    for (quint32 n = h.freeHead; n != 0; ++free) {
        // Tested before the page is read: with a freeCount of 2, arriving at a third page is
        // already an error. This also bounds the walk.
        if (free >= h.freeCount)
            return QStringLiteral("the free list is longer than the header says");
        // A page already marked belongs to a tree or came earlier in this list, so a loop in the
        // list ends here.
        if (n >= h.pageCount || seen[n])
            return QStringLiteral("free page %1 is out of range or in use").arg(n);
        seen[n] = 1;
        QString why;
        const std::optional<IndexPage> p = m_pager->readUncached(n, &why);
        if (!p)
            return why;
        if (p->kind() != PageKind::Free)
            return QStringLiteral("page %1 on the free list is not free").arg(n);
        n = p->right();
    }
    if (free != h.freeCount)
        return QStringLiteral("the free list is shorter than the header says");
    // With trees and free list marked, a page still at 0 is unreachable: no lookup finds it and no
    // allocation from the free list would reuse it.
    for (quint32 n = 1; n < h.pageCount; ++n) {
        if (!seen[n])
            return QStringLiteral("page %1 belongs to no tag and is not free").arg(n);
    }
    return {};
}

// Checks one page and then its subtree, depth first. Entries must be at or above `low` and below
// `high`; an empty bound means no limit on that side. The page is marked before its children are
// visited, so a link back to an ancestor is reported instead of followed forever.
QString BtreeIndex::checkNode(const IndexTag &tag, quint32 number, int level, const std::optional<Bound> &low,
                              const std::optional<Bound> &high, std::vector<quint8> &seen,
                              std::vector<std::array<quint32, 4>> &leaves) const
{
    if (number == 0 || number >= seen.size())
        return QStringLiteral("page %1 out of range").arg(number);
    if (seen[number])
        return QStringLiteral("page %1 is used twice").arg(number);
    seen[number] = 1;
    QString why;
    const std::optional<IndexPage> read = m_pager->readUncached(number, &why);
    if (!read)
        return why;
    const IndexPage &p = *read;
    // The level decides the kind, so all leaves must sit at the same depth and the recursion
    // cannot go deeper than tag.height.
    const PageKind expected = level == tag.height ? PageKind::Leaf : PageKind::Branch;
    if (p.kind() != expected)
        return QStringLiteral("page %1 at level %2 is of the wrong kind").arg(number).arg(level);
    if (p.owner() != tag.serial)
        return QStringLiteral("page %1 belongs to another tag").arg(number);
    for (int i = 0; i < p.count(); ++i) {
        // A result of 0 fails too: the same key may repeat, but not with the same record number.
        if (i > 0 && p.compareAt(i - 1, p.key(i), p.recno(i)) >= 0)
            return QStringLiteral("page %1: entries %2 and %3 out of order").arg(number).arg(i - 1).arg(i);
        if ((low && p.compareAt(i, low->key, low->recno) < 0) || (high && p.compareAt(i, high->key, high->recno) >= 0))
            return QStringLiteral("page %1: entry %2 lies outside its branch").arg(number).arg(i);
    }
    if (p.isLeaf()) {
        // An empty leaf is allowed only at level 1, where the tag itself is empty.
        if (p.count() == 0 && level > 1)
            return QStringLiteral("leaf %1 is empty").arg(number);
        leaves.push_back({number, p.left(), p.right(), quint32(p.count())});
        return {};
    }
    if (level == 1 && p.count() == 0)
        return QStringLiteral("root %1 has a single child").arg(number);
    // Each separator is the lower bound of its own child and the upper bound of the one before.
    // Separators 10 and 20 give child -1 the range below 10, child 0 from 10 up to but not
    // including 20, and child 1 from 20 on; the outer two also keep this page's own bounds.
    for (int i = -1; i < p.count(); ++i) {
        const std::optional<Bound> from = i < 0 ? low : std::optional<Bound>(Bound{p.key(i).toByteArray(), p.recno(i)});
        const std::optional<Bound> to =
            i + 1 < p.count() ? std::optional<Bound>(Bound{p.key(i + 1).toByteArray(), p.recno(i + 1)}) : high;
        const QString problem = checkNode(tag, p.child(i), level + 1, from, to, seen, leaves);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace remit
