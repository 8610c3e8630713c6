#include "platform/xbase/index/btree_index.h"

#include "platform/xbase/index/index_entry_check.h"

#include <algorithm>
#include <cstring>

namespace remit {

using btree::IndexHeader;
using btree::IndexPage;
using btree::IndexPager;
using btree::IndexTag;
using btree::PageKind;

namespace {

// A bulk build leaves a tenth of every page free, so the first inserts after it do not split.
constexpr int FillTarget = btree::PageCapacity * 9 / 10;

// Gathers pages with consecutive numbers into one write.
class PageBatch {
public:
    explicit PageBatch(IndexPager &pager) : m_pager(pager) {}
    void add(quint32 number, const IndexPage &page)
    {
        if (!m_pages.empty() && number != m_first + m_pages.size())
            flush();
        if (m_pages.empty())
            m_first = number;
        m_pages.push_back(page);
        if (m_pages.size() >= 256)
            flush();
    }
    void flush()
    {
        if (!m_pages.empty())
            m_pager.writeRun(m_first, m_pages);
        m_pages.clear();
    }

private:
    IndexPager &m_pager;
    quint32 m_first = 0;
    std::vector<IndexPage> m_pages;
};

// Sorts in the order of the tag (key bytes, then record). Comparing a million keys where they lie
// jumps about memory at every step; a dense array holding each key's next eight bytes past the
// prefix all keys share sorts in cache, and a key is read only where those bytes tie.
void sortEntries(std::vector<IndexFile::Entry> &entries)
{
    if (entries.size() < 2)
        return;
    const QByteArray &first = entries.front().first;
    qsizetype common = first.size();
    for (const IndexFile::Entry &e : entries) {
        const qsizetype n = std::min(common, e.first.size());
        qsizetype i = 0;
        while (i < n && e.first[i] == first[i])
            ++i;
        common = i;
        if (common == 0)
            break;
    }
    struct Item {
        quint64 head; // big endian, padded with zeros, so heads order as their bytes do
        quint32 length;
        quint32 recno;
        size_t index;
    };
    std::vector<Item> items;
    items.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const QByteArray &key = entries[i].first;
        quint64 head = 0;
        for (qsizetype k = common; k < common + 8; ++k)
            head = head << 8 | (k < key.size() ? quint8(key[k]) : 0u);
        items.push_back({head, quint32(key.size()), quint32(entries[i].second), i});
    }
    const qsizetype inHead = common + 8;
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.length > inHead && b.length > inHead) {
            const qsizetype n = std::min(a.length, b.length) - inHead;
            if (const int c = std::memcmp(entries[a.index].first.constData() + inHead,
                                          entries[b.index].first.constData() + inHead, size_t(n)))
                return c < 0;
        }
        // Equal heads and a key that ends inside its head: the shorter key is the lower one.
        if (a.length != b.length)
            return a.length < b.length;
        return a.recno < b.recno;
    });
    std::vector<IndexFile::Entry> sorted;
    sorted.reserve(entries.size());
    for (const Item &it : items)
        sorted.push_back(std::move(entries[it.index]));
    entries = std::move(sorted);
}

} // namespace

void BtreeIndex::buildTag(const TagInfo &info, std::vector<Entry> entries)
{
    if (info.name.isEmpty() || info.name.size() > 10)
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Invalid tag name \"%1\".").arg(info.name));
    for (const Entry &e : entries)
        btree::checkEntry(e.first, e.second);
    sortEntries(entries);
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

    refuseWhileHeld("Building a tag");
    Scope scope(*m_pager, Access::Write);
    IndexHeader &h = m_pager->header();
    const int existing = h.find(info.name);
    std::vector<quint32> reuse;
    if (existing >= 0)
        collectPages(h.tags[size_t(existing)], &reuse);
    std::sort(reuse.begin(), reuse.end());

    IndexTag t;
    t.name = info.name;
    t.expression = info.expression;
    t.filter = info.filter;
    t.descending = info.descending;
    t.serial = h.nextSerial;
    t.entries = entries.size();
    {
        // Refuse before writing anything when the directory would not fit its page.
        IndexHeader trial = h;
        if (existing >= 0)
            trial.tags[size_t(existing)] = t;
        else
            trial.tags.push_back(t);
        if (!trial.encode())
            throw XbaseError(XbaseError::InvalidArgument,
                             QStringLiteral("The tag directory of index file \"%1\" is full.").arg(path()));
    }

    m_pager->beginUpdate();
    writeTree(t, entries, std::move(reuse));
    ++h.nextSerial;
    if (existing >= 0)
        h.tags[size_t(existing)] = t;
    else
        h.tags.push_back(t);
    m_pager->commit();
    m_pager->dropCache();
}

void BtreeIndex::rebuildInterrupted(const std::vector<std::pair<TagInfo, std::vector<Entry>>> &tags)
{
    // The lock openInterrupted() took goes however the rebuild ends; a failure leaves the mark.
    struct LetGo {
        btree::IndexPager &pager;
        ~LetGo() { pager.letGo(); }
    } letGo{*m_pager};
    IndexHeader &h = m_pager->header();
    std::vector<std::vector<Entry>> sorted;
    for (const auto &[info, entries] : tags) {
        if (info.name.isEmpty() || info.name.size() > 10)
            throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Invalid tag name \"%1\".").arg(info.name));
        std::vector<Entry> e = entries;
        for (const Entry &entry : e)
            btree::checkEntry(entry.first, entry.second);
        sortEntries(e);
        e.erase(std::unique(e.begin(), e.end()), e.end());
        sorted.push_back(std::move(e));
    }
    // The old pages may be anything a dying writer left: none of them is read again.
    const quint32 serial = h.nextSerial;
    m_pager->reset();
    h.nextSerial = serial;
    for (size_t i = 0; i < tags.size(); ++i) {
        IndexTag t;
        t.name = tags[i].first.name;
        t.expression = tags[i].first.expression;
        t.filter = tags[i].first.filter;
        t.descending = tags[i].first.descending;
        t.serial = h.nextSerial++;
        t.entries = sorted[i].size();
        writeTree(t, sorted[i], {});
        h.tags.push_back(t);
    }
    m_pager->commit();
    m_pager->dropCache();
}

void BtreeIndex::writeTree(IndexTag &tag, const std::vector<Entry> &entries, std::vector<quint32> reuse)
{
    size_t reused = 0;
    auto take = [&] { return reused < reuse.size() ? reuse[reused++] : m_pager->allocate(); };
    PageBatch batch(*m_pager);

    // A node of the level being built: its page and the index of its lowest entry.
    struct Node {
        quint32 page;
        size_t entry;
    };
    std::vector<Node> level;

    std::vector<size_t> starts;
    int used = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int size = IndexPage::entrySize(PageKind::Leaf, entries[i].first.size()) + 2;
        if (i == 0 || used + size > FillTarget) {
            starts.push_back(i);
            used = 0;
        }
        used += size;
    }
    if (starts.empty())
        starts.push_back(0); // an empty tag is one empty leaf
    std::vector<quint32> numbers(starts.size());
    for (quint32 &n : numbers)
        n = take();
    for (size_t j = 0; j < starts.size(); ++j) {
        IndexPage p(PageKind::Leaf, tag.serial);
        const size_t end = j + 1 < starts.size() ? starts[j + 1] : entries.size();
        for (size_t i = starts[j]; i < end; ++i)
            p.insert(p.count(), entries[i].first, quint32(entries[i].second));
        p.setLeft(j > 0 ? numbers[j - 1] : 0);
        p.setRight(j + 1 < numbers.size() ? numbers[j + 1] : 0);
        batch.add(numbers[j], p);
        level.push_back({numbers[j], starts[j]});
    }

    quint16 height = 1;
    while (level.size() > 1) {
        std::vector<size_t> groups;
        used = 0;
        for (size_t c = 0; c < level.size(); ++c) {
            const int size = IndexPage::entrySize(PageKind::Branch, entries[level[c].entry].first.size()) + 2;
            if (c == 0 || used + size > FillTarget) {
                groups.push_back(c); // the leftmost child of a branch needs no separator
                used = 0;
                continue;
            }
            used += size;
        }
        if (groups.size() > 1 && groups.back() == level.size() - 1)
            --groups.back(); // no branch with a lone child
        std::vector<Node> up;
        for (size_t g = 0; g < groups.size(); ++g) {
            const size_t end = g + 1 < groups.size() ? groups[g + 1] : level.size();
            IndexPage b(PageKind::Branch, tag.serial);
            b.setLeft(level[groups[g]].page);
            for (size_t c = groups[g] + 1; c < end; ++c) {
                const Entry &e = entries[level[c].entry];
                b.insert(b.count(), e.first, quint32(e.second), level[c].page);
            }
            const quint32 number = take();
            batch.add(number, b);
            up.push_back({number, level[groups[g]].entry});
        }
        level = std::move(up);
        ++height;
    }
    batch.flush();
    for (size_t i = reused; i < reuse.size(); ++i)
        m_pager->release(reuse[i]);
    tag.root = level.front().page;
    tag.height = height;
}

void BtreeIndex::collectPages(const IndexTag &tag, std::vector<quint32> *pages) const
{
    std::vector<std::pair<quint32, int>> stack{{tag.root, 1}};
    while (!stack.empty()) {
        const auto [number, level] = stack.back();
        stack.pop_back();
        pages->push_back(number);
        if (pages->size() > m_pager->header().pageCount)
            m_pager->damaged(QStringLiteral("tag %1 holds more pages than the file").arg(tag.name));
        if (level == tag.height) {
            // Leaves are only checked, not cached: a rebuild is about to overwrite them.
            QString why;
            const std::optional<IndexPage> leaf = m_pager->readUncached(number, &why);
            if (!leaf)
                m_pager->damaged(why);
            if (!leaf->isLeaf() || leaf->owner() != tag.serial)
                m_pager->damaged(
                    QStringLiteral("page %1 does not belong where tag %2 points").arg(number).arg(tag.name));
            continue;
        }
        const IndexPage &p = treePage(tag, number, level);
        for (int i = -1; i < p.count(); ++i)
            stack.push_back({p.child(i), level + 1});
    }
}

void BtreeIndex::removeTag(const QString &name)
{
    refuseWhileHeld("Removing a tag");
    Scope scope(*m_pager, Access::Write);
    IndexHeader &h = m_pager->header();
    const IndexTag &t = tagFor(name);
    std::vector<quint32> pages;
    collectPages(t, &pages);
    m_pager->beginUpdate();
    for (quint32 n : pages)
        m_pager->release(n);
    h.tags.erase(h.tags.begin() + h.find(name));
    m_pager->commit();
}

void BtreeIndex::removeAllTags()
{
    refuseWhileHeld("Removing the tags");
    Scope scope(*m_pager, Access::Write);
    m_pager->beginUpdate();
    m_pager->reset();
    m_pager->commit();
}

} // namespace remit
