// Bulk appends: many rows under one hold of the write lock, written and committed in blocks, the
// tags brought up to date at the end.

#include "platform/xbase/table/table.h"

#include "platform/xbase/table/table_order.h"
#include "platform/xbase/table/table_write_lock.h"
#include "platform/xbase/xbase_error.h"

#include <QtEndian>

#include <algorithm>

namespace remit {

using namespace table_detail;

Table::BulkAppend::BulkAppend(Table &table) : m_table(&table)
{
    m_table->beginBulk();
}

Table::BulkAppend::~BulkAppend()
{
    if (!m_table)
        return;
    try {
        m_table->endBulk();
    } catch (const XbaseError &e) {
        qWarning("%s: a bulk append did not finish: %s", qPrintable(m_table->path()), qPrintable(e.message()));
    }
}

void Table::BulkAppend::finish()
{
    Table *table = m_table;
    m_table = nullptr;
    table->endBulk();
}

void Table::beginBulk()
{
    requireWritable();
    requireBoundTags();
    if (m_bulk)
        throw XbaseError(XbaseError::CommandNotAllowed,
                         QStringLiteral("A bulk append into %1 is running already.").arg(m_path));
    if (m_batch)
        refuseInBatch("A bulk append");
    auto bulk = std::make_unique<Bulk>();
    bulk->lock = std::make_unique<WriteLock>(*this, true);
    bulk->committed = committedCount();
    bulk->startCount = bulk->committed;
    bulk->entries.resize(m_tags.size());
    bulk->buffer.reserve(size_t(BulkBlock) + m_header.recordLength + 1);
    // The automatic numbers are counted in memory while the lock is held and written with each block.
    for (int i = 0; i < m_header.schema.count(); ++i) {
        if (m_header.schema.at(i).isAutoinc())
            m_header.schema[i].autoincNext = qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(i) + 19, 4));
    }
    m_bulk = std::move(bulk);
}

void Table::flushBulk(bool catchUpIndex) const
{
    auto *self = const_cast<Table *>(this);
    Bulk &bulk = *m_bulk;
    if (bulk.buffered) {
        bulk.buffer.push_back(EndOfData);
        writeBytes(bulk.buffer.data(), qint64(bulk.buffer.size()), m_header.recordOffset(qint64(bulk.committed) + 1));
        self->writeHeader(bulk.committed + bulk.buffered);
        bulk.committed += bulk.buffered;
        bulk.buffered = 0;
        bulk.buffer.clear();
    }
    if (catchUpIndex && !bulk.indexCaughtUp) {
        for (size_t t = 0; t < m_tags.size(); ++t) {
            self->insertSorted(*m_tags[t], std::move(bulk.entries[t]));
            bulk.entries[t] = {};
        }
        bulk.indexCaughtUp = true;
    }
}

void Table::insertSorted(const TableOrder &tag, std::vector<IndexFile::Entry> entries)
{
    // In key order the inserts walk the tree from left to right, so each leaf is changed by a run
    // of them and written once; slices keep each hold of the index file's lock short.
    std::sort(entries.begin(), entries.end());
    constexpr size_t Slice = 4096;
    std::vector<IndexFile::Change> changes;
    for (size_t from = 0; from < entries.size(); from += Slice) {
        changes.clear();
        const size_t to = std::min(entries.size(), from + Slice);
        for (size_t i = from; i < to; ++i)
            changes.push_back({tag.name(), std::move(entries[i].first), entries[i].second, true});
        m_index->apply(changes);
    }
}

void Table::endBulk()
{
    if (!m_bulk)
        return;
    flushBulk(false);
    std::unique_ptr<Bulk> bulk = std::move(m_bulk);
    if (!bulk->indexCaughtUp) {
        const qint64 added = qint64(bulk->committed) - bulk->startCount;
        for (size_t t = 0; t < m_tags.size(); ++t) {
            std::vector<IndexFile::Entry> &entries = bulk->entries[t];
            if (added >= qint64(bulk->startCount)) {
                // More new rows than old ones: building the tag anew beats inserting one by one.
                std::vector<IndexFile::Entry> all;
                all.reserve(size_t(bulk->committed));
                for (qint64 r = 1; r <= qint64(bulk->startCount); ++r)
                    all.emplace_back(keyOf(*m_tags[t], recordBytes(r)), r);
                all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
                const IndexFile::TagInfo info = m_index->tagInfo(m_tags[t]->name());
                m_index->buildTag(info, std::move(all));
            } else {
                insertSorted(*m_tags[t], std::move(entries));
            }
        }
    }
    bulk->lock.reset();
}

} // namespace remit
