#include "platform/xbase/index/btree_index.h"

#include "platform/xbase/index/index_entry_check.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

using btree::IndexPage;
using btree::IndexTag;
using btree::PageKind;

namespace {

struct Item {
    QByteArray key;
    quint32 recno;
    quint32 child;
};

// Where a full page splits: the first item at which the bytes before it reach half the total.
int splitPoint(const std::vector<Item> &items, PageKind kind)
{
    int total = 0;
    for (const Item &it : items)
        total += IndexPage::entrySize(kind, it.key.size()) + 2;
    int before = 0;
    for (size_t m = 0; m < items.size(); ++m) {
        if (before * 2 >= total)
            return std::max(1, int(m));
        before += IndexPage::entrySize(kind, items[m].key.size()) + 2;
    }
    return int(items.size()) - 1;
}

void fill(IndexPage &page, const std::vector<Item> &items, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        page.insert(page.count(), items[i].key, items[i].recno, items[i].child);
}

} // namespace

void BtreeIndex::insert(const QString &tag, const QByteArray &key, qint64 recno)
{
    btree::checkEntry(key, recno);
    Scope scope(*m_pager, Access::Write);
    changing([&] {
        if (insertEntry(tagFor(tag), key, quint32(recno)))
            m_pager->commit();
    });
}

bool BtreeIndex::remove(const QString &tag, const QByteArray &key, qint64 recno)
{
    if (!btree::isStorable(key, recno)) {
        Scope scope(*m_pager, Access::Read);
        tagFor(tag);
        return false; // such an entry could never have gone in
    }
    Scope scope(*m_pager, Access::Write);
    bool removed = false;
    changing([&] {
        removed = removeEntry(tagFor(tag), key, quint32(recno));
        if (removed)
            m_pager->commit();
    });
    return removed;
}

void BtreeIndex::apply(const std::vector<Change> &changes)
{
    // Everything is checked before the first page changes, so a bad entry changes nothing.
    for (const Change &c : changes) {
        if (c.insert)
            btree::checkEntry(c.key, c.recno);
    }
    Scope scope(*m_pager, Access::Write);
    // The changes of one row name the same few tags again and again, each by the same shared text.
    QString lastName;
    IndexTag *last = nullptr;
    const auto tagOf = [&](const QString &name) -> IndexTag & {
        if (!last || name.constData() != lastName.constData() || name.size() != lastName.size()) {
            last = &tagFor(name);
            lastName = name;
        }
        return *last;
    };
    for (const Change &c : changes)
        tagOf(c.tag);
    changing([&] {
        bool changed = false;
        for (const Change &c : changes) {
            IndexTag &t = tagOf(c.tag);
            if (c.insert)
                changed |= insertEntry(t, c.key, quint32(c.recno));
            else if (btree::isStorable(c.key, c.recno))
                changed |= removeEntry(t, c.key, quint32(c.recno));
        }
        if (changed)
            m_pager->commit();
    });
}

void BtreeIndex::holdUpdates()
{
    if (m_held)
        throw XbaseError(XbaseError::CommandNotAllowed,
                         QStringLiteral("The updates of index file \"%1\" are held already.").arg(path()));
    auto held = std::make_unique<Scope>(*m_pager, Access::Write);
    m_pager->hold();
    m_held = std::move(held);
}

void BtreeIndex::releaseUpdates()
{
    if (!m_held)
        return;
    // The lock goes whatever the release finds.
    const std::unique_ptr<Scope> held = std::move(m_held);
    m_pager->releaseHeld();
}

void BtreeIndex::holdReads()
{
    if (m_heldRead)
        throw XbaseError(XbaseError::CommandNotAllowed,
                         QStringLiteral("The reads of index file \"%1\" are held already.").arg(path()));
    m_heldRead = std::make_unique<Scope>(*m_pager, Access::Read);
}

void BtreeIndex::releaseReads()
{
    m_heldRead.reset();
}

void BtreeIndex::refuseWhileHeld(const char *what) const
{
    if (m_held)
        throw XbaseError(XbaseError::CommandNotAllowed,
                         QStringLiteral("%1 in index file \"%2\" must wait until its held updates are written.")
                             .arg(QLatin1String(what), path()));
}

bool BtreeIndex::insertEntry(IndexTag &t, QByteArrayView key, quint32 r)
{
    // One path reused from change to change: a change makes no allocation of its own.
    Path &path = m_path;
    path.clear();
    const quint32 leaf = descend(t, key, r, &path);
    const IndexPage &p = m_pager->page(leaf);
    const int pos = p.lowerBound(key, r);
    if (pos < p.count() && p.compareAt(pos, key, r) == 0)
        return false; // every entry is there once: inserting it again changes nothing
    m_pager->beginUpdate();
    insertAt(t, path, int(path.size()) - 1, pos, key, r, 0);
    ++t.entries;
    return true;
}

bool BtreeIndex::onRightEdge(const Path &path, int level) const
{
    for (int l = 0; l < level; ++l) {
        if (path[size_t(l)].slot != m_pager->page(path[size_t(l)].page).count() - 1)
            return false;
    }
    return true;
}

void BtreeIndex::insertAt(IndexTag &tag, const Path &path, int level, int pos, QByteArrayView key, quint32 recno,
                          quint32 child)
{
    const quint32 number = path[size_t(level)].page;
    {
        const IndexPage &current = m_pager->page(number);
        if (current.freeSpace() >= IndexPage::entrySize(current.kind(), key.size()) + 2) {
            m_pager->update(number).insert(pos, key, recno, child);
            return;
        }
    }
    IndexPage page = m_pager->page(number);

    std::vector<Item> items;
    items.reserve(size_t(page.count()) + 1);
    for (int i = 0; i <= page.count(); ++i) {
        if (i == pos)
            items.push_back({key.toByteArray(), recno, child});
        if (i < page.count())
            items.push_back({page.key(i).toByteArray(), page.recno(i), page.isLeaf() ? 0 : page.child(i)});
    }
    // Keys that only ever grow (new record numbers, today's dates) would leave every page half empty
    // after a middle split; at the right edge the new entry starts the new page alone instead.
    const bool appending = pos == page.count() && onRightEdge(path, level) && (!page.isLeaf() || page.right() == 0);
    const size_t m = appending ? items.size() - 1 : size_t(splitPoint(items, page.kind()));

    const quint32 rightNumber = m_pager->allocate();
    IndexPage left(page.kind(), tag.serial);
    IndexPage right(page.kind(), tag.serial);
    if (page.isLeaf()) {
        fill(left, items, 0, m);
        fill(right, items, m, items.size());
        left.setLeft(page.left());
        left.setRight(rightNumber);
        right.setLeft(number);
        right.setRight(page.right());
        if (page.right() != 0) {
            IndexPage after = m_pager->page(page.right());
            after.setLeft(rightNumber);
            m_pager->write(page.right(), after);
        }
    } else {
        // The middle separator moves up; its child becomes the new page's leftmost.
        fill(left, items, 0, m);
        fill(right, items, m + 1, items.size());
        left.setLeft(page.left());
        right.setLeft(items[m].child);
    }
    m_pager->write(number, left);
    m_pager->write(rightNumber, right);

    const Item &up = items[m];
    if (level == 0) {
        const quint32 rootNumber = m_pager->allocate();
        IndexPage root(PageKind::Branch, tag.serial);
        root.setLeft(number);
        root.insert(0, up.key, up.recno, rightNumber);
        m_pager->write(rootNumber, root);
        tag.root = rootNumber;
        ++tag.height;
    } else {
        insertAt(tag, path, level - 1, path[size_t(level) - 1].slot + 1, up.key, up.recno, rightNumber);
    }
}

bool BtreeIndex::removeEntry(IndexTag &t, QByteArrayView key, quint32 r)
{
    Path &path = m_path;
    path.clear();
    const quint32 leaf = descend(t, key, r, &path);
    const IndexPage &current = m_pager->page(leaf);
    const int pos = current.lowerBound(key, r);
    if (pos == current.count() || current.compareAt(pos, key, r) != 0)
        return false;

    m_pager->beginUpdate();
    if (current.count() > 1 || path.size() == 1) {
        // The leaf keeps entries (or is the root): the entry goes in place.
        m_pager->update(leaf).erase(pos);
        --t.entries;
        return true;
    }
    IndexPage page = current;
    page.erase(pos);
    if (page.count() == 0 && path.size() > 1) {
        // An empty leaf leaves the tree: walks never meet one, and its page goes back to the free list.
        if (page.left() != 0) {
            IndexPage before = m_pager->page(page.left());
            before.setRight(page.right());
            m_pager->write(page.left(), before);
        }
        if (page.right() != 0) {
            IndexPage after = m_pager->page(page.right());
            after.setLeft(page.left());
            m_pager->write(page.right(), after);
        }
        m_pager->release(leaf);
        removeChild(t, path, int(path.size()) - 2);
        collapseRoot(t);
    } else {
        m_pager->write(leaf, page);
    }
    --t.entries;
    return true;
}

void BtreeIndex::removeChild(IndexTag &tag, const Path &path, int level)
{
    const quint32 number = path[size_t(level)].page;
    const int slot = path[size_t(level)].slot;
    IndexPage page = m_pager->page(number);
    if (slot >= 0) {
        page.erase(slot);
        m_pager->write(number, page);
        return;
    }
    if (page.count() > 0) {
        // The leftmost child went: the next one takes its place, its separator is no longer needed.
        page.setLeft(page.child(0));
        page.erase(0);
        m_pager->write(number, page);
        return;
    }
    m_pager->release(number);
    if (level > 0) {
        removeChild(tag, path, level - 1);
    } else {
        const quint32 root = m_pager->allocate();
        m_pager->write(root, IndexPage(PageKind::Leaf, tag.serial));
        tag.root = root;
        tag.height = 1;
    }
}

void BtreeIndex::collapseRoot(IndexTag &tag)
{
    while (tag.height > 1) {
        const IndexPage &root = m_pager->page(tag.root);
        if (root.count() > 0)
            return;
        const quint32 old = tag.root;
        tag.root = root.left();
        --tag.height;
        m_pager->release(old);
    }
}

} // namespace remit
