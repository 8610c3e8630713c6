/*
 * Connects the abstract index interface to its B+tree implementation: the factory functions get a
 * pager for the path and hand its ownership to a new BtreeIndex. The two virtual methods here are
 * defaults for implementations that do not override them.
 */
#include "platform/xbase/index/index_file.h"

#include "platform/xbase/index/btree_index.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

std::unique_ptr<IndexFile> IndexFile::open(const QString &path)
{
    std::unique_ptr<btree::IndexPager> pager = btree::IndexPager::open(path, nullptr);
    if (!pager)
        return nullptr;
    return std::make_unique<BtreeIndex>(std::move(pager));
}

// Runs the changes one by one in the given order. An exception stops the loop after the earlier
// changes were already passed on, so an implementation that needs them as one change must override
// this. The result of remove() is ignored because a missing entry is no error here.
void IndexFile::apply(const std::vector<Change> &changes)
{
    for (const Change &c : changes) {
        if (c.insert)
            insert(c.tag, c.key, c.recno);
        else
            remove(c.tag, c.key, c.recno);
    }
}

std::unique_ptr<IndexFile> IndexFile::create(const QString &path)
{
    return std::make_unique<BtreeIndex>(btree::IndexPager::create(path));
}

bool IndexFile::looksInterrupted(const QString &path)
{
    return btree::IndexPager::looksInterrupted(path);
}

std::unique_ptr<IndexFile> IndexFile::openInterrupted(const QString &path)
{
    std::unique_ptr<btree::IndexPager> pager = btree::IndexPager::openInterrupted(path);
    if (!pager)
        return nullptr;
    return std::make_unique<BtreeIndex>(std::move(pager));
}

void IndexFile::rebuildInterrupted(const std::vector<std::pair<TagInfo, std::vector<Entry>>> &)
{
    throw XbaseError(XbaseError::CommandNotAllowed, QStringLiteral("This index file cannot be rebuilt in place."));
}

} // namespace remit
