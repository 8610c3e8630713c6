#pragma once

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/index/index_pager.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace remit {

// IndexFile as a B+tree per tag (docs/formats/index.md). Entries live in the leaves, which are
// linked both ways; branches hold separators, each the lowest entry its child may hold. A walk
// finds its next entry from the position it carries, so it survives changes between calls.
class BtreeIndex final : public IndexFile {
public:
    explicit BtreeIndex(std::unique_ptr<btree::IndexPager> pager);

    QString path() const override;
    QStringList tagNames() const override;
    bool hasTag(const QString &name) const override;
    TagInfo tagInfo(const QString &name) const override;

    void buildTag(const TagInfo &info, std::vector<Entry> entries) override;
    void removeTag(const QString &name) override;
    void removeAllTags() override;

    void insert(const QString &tag, const QByteArray &key, qint64 recno) override;
    bool remove(const QString &tag, const QByteArray &key, qint64 recno) override;
    void apply(const std::vector<Change> &changes) override;
    void rebuildInterrupted(const std::vector<std::pair<TagInfo, std::vector<Entry>>> &tags) override;
    void holdUpdates() override;
    void releaseUpdates() override;
    void holdReads() override;
    void releaseReads() override;

    qint64 entryCount(const QString &tag) const override;
    OrderPosition first(const QString &tag) const override;
    OrderPosition last(const QString &tag) const override;
    OrderPosition next(const QString &tag, const OrderPosition &at) const override;
    OrderPosition prev(const QString &tag, const OrderPosition &at) const override;
    OrderPosition seek(const QString &tag, const QByteArray &key, bool *found) const override;
    OrderPosition seekLast(const QString &tag, const QByteArray &key, bool *found) const override;

    QString verify() const override;
    QString verifyEdges() const override;

private:
    using Scope = btree::IndexPager::Scope;
    using Access = btree::IndexPager::Access;
    // One level of a descent: the page and, in a branch, the child taken (-1 for the leftmost).
    struct Step {
        quint32 page;
        int slot;
    };
    using Path = std::vector<Step>;
    struct Bound {
        QByteArray key;
        quint32 recno;
    };

    btree::IndexTag &tagFor(const QString &name) const;
    // The page at `level` (1 is the root) of a tag, refused when it is not the kind or tag expected.
    const btree::IndexPage &treePage(const btree::IndexTag &tag, quint32 number, int level) const;
    const btree::PageHeads &treeHeads(const btree::IndexTag &tag, quint32 number, int level) const;
    quint32 descend(const btree::IndexTag &tag, QByteArrayView key, quint32 recno, Path *path) const;
    quint32 leafFor(const btree::IndexTag &tag, QByteArrayView key, quint32 recno) const;
    OrderPosition forwardFrom(const btree::IndexTag &tag, quint32 leaf, int slot) const;
    OrderPosition backwardFrom(const btree::IndexTag &tag, quint32 leaf, int slot) const;
    OrderPosition lastOf(const btree::IndexTag &tag) const;

    // One insert or removal inside an update already begun; false when it changes nothing.
    bool insertEntry(btree::IndexTag &tag, QByteArrayView key, quint32 recno);
    bool removeEntry(btree::IndexTag &tag, QByteArrayView key, quint32 recno);
    void insertAt(btree::IndexTag &tag, const Path &path, int level, int pos, QByteArrayView key, quint32 recno,
                  quint32 child);
    bool onRightEdge(const Path &path, int level) const;
    void removeChild(btree::IndexTag &tag, const Path &path, int level);
    void collapseRoot(btree::IndexTag &tag);
    void collectPages(const btree::IndexTag &tag, std::vector<quint32> *pages) const;
    void writeTree(btree::IndexTag &tag, const std::vector<Entry> &entries, std::vector<quint32> reuse);

    QString checkFile() const;
    QString checkEdge(const btree::IndexTag &tag, bool last) const;
    QString checkNode(const btree::IndexTag &tag, quint32 number, int level, const std::optional<Bound> &low,
                      const std::optional<Bound> &high, std::vector<quint8> &seen,
                      std::vector<std::array<quint32, 4>> &leaves) const;

    // A change of entries; one that fails part way while updates are held spoils them.
    template<typename Change> void changing(Change &&change)
    {
        try {
            change();
        } catch (...) {
            if (m_pager->holding())
                m_pager->heldUpdateFailed();
            throw;
        }
    }
    void refuseWhileHeld(const char *what) const;

    std::unique_ptr<btree::IndexPager> m_pager;
    std::unique_ptr<Scope> m_held;     // the write lock held across updates
    std::unique_ptr<Scope> m_heldRead; // the read lock held across reads
    Path m_path;                       // the descent of the change being made
    // The leaf the last walk step ended in, tried before a descent from the root.
    mutable quint32 m_lastLeaf = 0;
    mutable quint64 m_lastLeafGeneration = 0;
};

} // namespace remit
