// The index tags of a table: building, removing and checking them. The entries live in the
// table's compound index file; the key functions come from the program (see KeyBinder).

#include "platform/xbase/table/table.h"

#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/table_order.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/table/table_write_lock.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QtEndian>

namespace remit {

namespace {

constexpr quint8 ForeignIndexFlag = 0x01;

} // namespace

// Blanks around the name and its case do not matter, so " byname " finds BYNAME. The result
// belongs to m_tags and is null when there is no such tag.
TableOrder *Table::findTag(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const auto &tag : m_tags) {
        if (tag->name().compare(wanted, Qt::CaseInsensitive) == 0)
            return tag.get();
    }
    return nullptr;
}

QStringList Table::tagNames() const
{
    QStringList names;
    for (const auto &tag : m_tags)
        names << tag->name();
    return names;
}

Order *Table::tag(const QString &name)
{
    // An index found unusable may have been rebuilt since, so it is tried again before the lookup,
    // except in the middle of a batch or bulk append.
    if (m_indexUnusable && !m_batch && !m_bulk)
        retryIndex();
    return findTag(name);
}

// One entry for each record, in record order and not in key order, with rows marked deleted
// included. checkIndex() relies on this when it compares counts.
std::vector<IndexFile::Entry> Table::entriesFor(const TableOrder &tag) const
{
    std::vector<IndexFile::Entry> entries;
    const qint64 count = recordCount();
    entries.reserve(size_t(count));
    for (qint64 r = 1; r <= count; ++r)
        entries.emplace_back(keyOf(tag, recordBytes(r)), r);
    return entries;
}

Order *Table::addTag(const QString &name, KeyFunction key, bool descending)
{
    return addTag(name, QString(), std::move(key), descending);
}

// Builds the tag from all present records and replaces a tag of the same name in any case. The
// order is listed in m_tags only after buildTag() has succeeded, so a failure there does not leave
// a tag without entries in the list.
Order *Table::addTag(const QString &name, const QString &expression, KeyFunction key, bool descending)
{
    requireExclusive("INDEX ON");
    requireWritable();
    const QString tagName = name.trimmed();
    // The limit of 10 characters applies after trimming, so blanks around a name do not count.
    if (tagName.isEmpty() || tagName.size() > 10)
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Invalid tag name \"%1\".").arg(name));
    if (!key)
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("Tag %1 has no key.").arg(tagName));
    if (m_bulk)
        endBulk();
    if (!m_index) {
        m_index = IndexFile::create(indexPath());
        if (!m_index)
            throw XbaseError(XbaseError::AccessDenied,
                             QStringLiteral("Cannot create the index file %1.").arg(indexPath()));
        // The original platform's index flag would send other tools looking for their own format
        // in our file.
        if (m_header.tableFlags & ForeignIndexFlag) {
            m_header.tableFlags &= quint8(~ForeignIndexFlag);
            // Writes the one flags byte at offset 28 of the header; the rest of the header stays
            // as it is.
            writeBytes(&m_header.tableFlags, 1, 28);
        }
        // Tags an earlier index file may have named are gone with it.
        m_tags.clear();
    }
    auto order = std::make_unique<TableOrder>(&m_index, tagName, expression, descending, std::move(key));
    std::vector<IndexFile::Entry> entries = entriesFor(*order);
    IndexFile::TagInfo info;
    info.name = tagName;
    info.expression = expression;
    info.descending = descending;
    m_index->buildTag(info, std::move(entries));
    for (auto &existing : m_tags) {
        if (existing->name().compare(tagName, Qt::CaseInsensitive) == 0) {
            // Takes the old tag's place in the list and destroys the old object, so an Order
            // pointer obtained for it earlier is no longer valid.
            existing = std::move(order);
            return existing.get();
        }
    }
    m_tags.push_back(std::move(order));
    return m_tags.back().get();
}

void Table::removeTag(const QString &name)
{
    requireExclusive("DELETE TAG");
    TableOrder *tag = findTag(name);
    if (!tag)
        throw XbaseError(XbaseError::TagNotFound, QStringLiteral("Index tag %1 is not found.").arg(name));
    // The index file comes first: if this throws, the tag stays listed. The name is read from the
    // object, which the next line destroys.
    m_index->removeTag(tag->name());
    std::erase_if(m_tags, [tag](const std::unique_ptr<TableOrder> &t) { return t.get() == tag; });
}

void Table::removeAllTags()
{
    requireExclusive("DELETE TAG ALL");
    const QString path = indexPath();
    m_tags.clear();
    // The index object is destroyed before its file is deleted.
    m_index.reset();
    QFile::remove(path);
}

void Table::reindex()
{
    requireExclusive("REINDEX");
    // Checked for all tags up front, since a missing key function found halfway would leave some
    // tags rebuilt and others not.
    requireBoundTags();
    if (m_bulk)
        endBulk();
    for (const auto &tag : m_tags) {
        IndexFile::TagInfo info = m_index->tagInfo(tag->name());
        m_index->buildTag(info, entriesFor(*tag));
    }
}

// Rebuilds an index whose last change was cut short, while other workstations may have the table
// open. Returns true only when this call did the rebuild; a lock not obtained in time, a tag that
// cannot be keyed or a rebuild by someone else gives false.
bool Table::repairInterruptedIndex(int lockTimeoutMs)
{
    if (!m_indexUnusable || m_readOnly || m_exclusive || m_batch || m_bulk)
        return false;
    const QString path = table_paths::existing(indexPath());
    if (path.isEmpty() || !IndexFile::looksInterrupted(path))
        return false;
    // The file lock keeps every other writer of rows out (and a record lock of theirs keeps it from
    // us); the write lock then waits for a change under way to end.
    const int timeout = m_lockTimeout;
    // lockFile() takes its limit from this member, so the caller's limit is put there for the one
    // call and the old one restored at once.
    m_lockTimeout = lockTimeoutMs;
    const bool locked = lockFile();
    m_lockTimeout = timeout;
    if (!locked)
        return false;
    // Declared before the write lock and so destroyed after it: the write lock ends first, then
    // the file lock, on every way out.
    struct Unlock {
        Table &table;
        ~Unlock() { table.unlock(); }
    } unlockAtEnd{*this};
    WriteLock lock(*this, false);
    if (!m_indexUnusable)
        return false; // another workstation rebuilt it meanwhile, and the write lock took it up
    std::unique_ptr<IndexFile> index = IndexFile::openInterrupted(path);
    if (!index)
        return false;
    std::vector<std::pair<IndexFile::TagInfo, std::vector<IndexFile::Entry>>> tags;
    for (const QString &tagName : index->tagNames()) {
        const IndexFile::TagInfo info = index->tagInfo(tagName);
        // entriesFor() makes an entry for every record, which would be wrong for a filtered tag.
        // One such tag, or one whose key does not bind, gives up the whole repair before anything
        // is written.
        if (!info.filter.isEmpty())
            return false;
        KeyFunction key =
            m_binder(info.expression.isEmpty() ? info.name : info.expression, m_header.schema, m_codePage->codecName());
        if (!key)
            return false;
        const TableOrder order(&m_index, info.name, info.expression, info.descending, std::move(key));
        tags.emplace_back(info, entriesFor(order));
    }
    // Reached only with the entries of all tags at hand. The table takes the index over after the
    // rebuild, so an exception here leaves it marked unusable.
    index->rebuildInterrupted(tags);
    m_index = std::move(index);
    m_indexUnusable = false;
    bindTags();
    return true;
}

// Returns an empty string when nothing is wrong, else the first problem found. The page check
// comes before the counts, which are read from the same file.
QString Table::checkIndex(IndexCheck depth) const
{
    if (!m_index)
        return QStringLiteral("%1 has no index file").arg(m_name);
    const QString pages = depth == IndexCheck::Full ? m_index->verify() : m_index->verifyEdges();
    if (!pages.isEmpty())
        return pages;
    const qint64 count = recordCount();
    for (const auto &tag : m_tags) {
        const qint64 entries = tag->entryCount();
        // Rows marked deleted have entries too: 10 records with 2 of them marked need 10 entries.
        // Only the number is compared here, not the keys.
        if (entries != count)
            return QStringLiteral("tag %1 of %2 holds %3 entries for %4 records")
                .arg(tag->name(), m_name)
                .arg(entries)
                .arg(count);
    }
    return {};
}

} // namespace remit
