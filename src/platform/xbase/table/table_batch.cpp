// Batches: many changes under one hold of the table's locks and of its index file, the index
// committed once at the end.

#include "platform/xbase/table/table.h"

#include "platform/xbase/table/table_write_lock.h"
#include "platform/xbase/xbase_error.h"

#include <QtEndian>

namespace remit {

Table::Batch::Batch(Table &table) : m_table(&table)
{
    m_table->beginBatch();
}

Table::Batch::~Batch()
{
    if (!m_table)
        return;
    try {
        m_table->endBatch();
    } catch (const XbaseError &e) {
        qWarning("%s: a batch of changes did not finish: %s", qPrintable(m_table->path()), qPrintable(e.message()));
    }
}

void Table::Batch::finish()
{
    Table *table = m_table;
    m_table = nullptr;
    table->endBatch();
}

void Table::refuseInBatch(const char *command) const
{
    if (m_batch || m_bulk)
        throw XbaseError(
            XbaseError::CommandNotAllowed,
            QStringLiteral("%1 of %2 cannot run inside a batch of changes.").arg(QLatin1String(command), m_path));
}

void Table::beginBatch()
{
    requireWritable();
    requireBoundTags();
    refuseInBatch("A batch");
    const bool hadFileLock = m_fileLocked;
    if (!lockFile())
        throw XbaseError(XbaseError::FileInUseByAnother,
                         QStringLiteral("File is in use by another user: %1 is locked.").arg(m_path));
    try {
        auto lock = std::make_unique<WriteLock>(*this, false);
        if (m_index)
            m_index->holdUpdates();
        m_batch = std::move(lock);
        m_batchTookFileLock = !hadFileLock;
        // Appended rows wait in a block, as a bulk append's do, with their keys in the held index
        // at once; the block is written when it is full, when a row of it is read or another row
        // changes, and at the end.
        auto bulk = std::make_unique<Bulk>();
        bulk->committed = committedCount();
        bulk->startCount = bulk->committed;
        bulk->indexCaughtUp = true;
        for (int i = 0; i < m_header.schema.count(); ++i) {
            if (m_header.schema.at(i).isAutoinc())
                m_header.schema[i].autoincNext =
                    qFromLittleEndian<qint32>(mapped(m_header.descriptorOffset(i) + 19, 4));
        }
        m_bulk = std::move(bulk);
    } catch (...) {
        if (m_index)
            m_index->releaseUpdates();
        m_batch.reset();
        if (!hadFileLock)
            unlock();
        throw;
    }
}

void Table::endBatch()
{
    if (!m_batch)
        return;
    // The locks go whatever the index's release finds: the index first, then the write lock, then
    // the file lock the batch took.
    struct Release {
        Table &table;
        std::unique_ptr<WriteLock> lock;
        ~Release()
        {
            lock.reset();
            if (table.m_batchTookFileLock) {
                table.m_batchTookFileLock = false;
                table.unlock();
            }
        }
    } release{*this, std::move(m_batch)};
    struct ReleaseIndex {
        Table &table;
        ~ReleaseIndex()
        {
            if (table.m_index)
                table.m_index->releaseUpdates();
        }
    };
    {
        // The index is released (its pages written) after the last block of rows, even when
        // writing that block fails.
        ReleaseIndex releaseIndex{*this};
        endBulk();
    }
}

} // namespace remit

namespace remit {

Table::ReadHold::ReadHold(Table &table) : m_index(table.m_index.get())
{
    if (m_index)
        m_index->holdReads();
}

Table::ReadHold::~ReadHold()
{
    if (m_index)
        m_index->releaseReads();
}

} // namespace remit
