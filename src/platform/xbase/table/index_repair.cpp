#include "platform/xbase/table/index_repair.h"

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFileInfo>

namespace remit {

QStringList repairInterruptedIndexes(const QString &folder, const TableOptions &options, int lockTimeoutMs)
{
    QStringList mended;
    const QDir dir(folder);
    // Reading each header's first bytes is all a sound folder costs.
    for (const QString &name : dir.entryList({QStringLiteral("*.cdx")}, QDir::Files, QDir::Name)) {
        const QString index = dir.filePath(name);
        if (!IndexFile::looksInterrupted(index))
            continue;
        const QString table = table_paths::existing(dir.filePath(QFileInfo(name).completeBaseName() + ".dbf"));
        if (table.isEmpty())
            continue;
        TableOptions shared = options;
        shared.mode = OpenMode::Shared;
        try {
            // The open waits for a writer still at work; what it then finds marked was left by one that died.
            std::unique_ptr<Table> t = Table::open(table, shared);
            if (t->indexUnusable() && t->repairInterruptedIndex(lockTimeoutMs))
                mended << QFileInfo(table).fileName();
        } catch (const XbaseError &) {
            // In use alone by another workstation, or damaged otherwise: the index check's business.
        }
    }
    return mended;
}

} // namespace remit
