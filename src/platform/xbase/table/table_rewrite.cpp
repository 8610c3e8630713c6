// Operations that give a table new files: CREATE, PACK, ZAP and the structure changes. Each writes
// the new table, memo and index files aside (TableWriter) and swaps them in with FileSwap, so an
// interruption leaves the old table or the new one, never a mixture.

#include "platform/xbase/table/table.h"

#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/code_page.h"
#include "platform/xbase/table/file_swap.h"
#include "platform/xbase/table/memo_file.h"
#include "platform/xbase/table/record_codec.h"
#include "platform/xbase/table/table_order.h"
#include "platform/xbase/table/table_paths.h"
#include "platform/xbase/table/table_writer.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace remit {

namespace {

// Goes behind the whole name, so v01.dbf is written as v01.dbf.new~ in the same directory.
const QString Fresh = QStringLiteral(".new~");
constexpr quint8 ForeignIndexFlag = 0x01;
constexpr quint8 MemoFlag = 0x02;

// The memo and index files the new table does not take over must go with the old table.
void dropStaleCompanions(FileSwap &swap, const QString &tablePath, const QString &keptMemo, bool keepIndex)
{
    // Both kinds are looked at, since the new table may keep its memo under the other extension
    // than the old one; only the path in keptMemo is spared.
    for (const char *ext : {".fpt", ".dbt"}) {
        const QString memo = table_paths::existing(table_paths::companion(tablePath, ext));
        if (!memo.isEmpty() && memo != keptMemo)
            swap.remove(memo);
    }
    const QString index = table_paths::existing(table_paths::companion(tablePath, ".cdx"));
    if (!keepIndex && !index.isEmpty())
        swap.remove(index);
}

} // namespace

// Writes an empty table aside, swaps it in over whatever stood at the path and returns it open on
// the descriptor the writer already holds. A table being replaced is locked exclusively from
// before the writing until after the swap.
std::unique_ptr<Table> Table::create(const QString &path, const Schema &schema, const CreateOptions &create,
                                     const TableOptions &options)
{
    const DbfHeader header = DbfHeader::build(schema, create.format, create.codePage);
    // An existing file keeps its spelling on disk, so creating V01 over v01.dbf replaces that file
    // instead of adding a second one beside it.
    QString target = table_paths::existing(table_paths::withExtension(path));
    if (target.isEmpty())
        target = QFileInfo(table_paths::withExtension(path)).absoluteFilePath();
    // Comes before the existence check, so that the check sees the files as they stand after
    // recovery.
    FileSwap::recover(target);

    // A table that another process has open is not pulled away from under it.
    int oldFd = -1;
    if (QFileInfo::exists(target)) {
        oldFd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
        if (oldFd < 0)
            throw XbaseError(
                XbaseError::AccessDenied,
                QStringLiteral("Cannot replace %1: %2.").arg(target, QString::fromLocal8Bit(strerror(errno))));
        // The temporary object holds just the descriptor number. The lock belongs to the open
        // file, so it outlasts this statement and ends when oldFd is closed.
        if (!TableLocks(oldFd).openExclusive()) {
            ::close(oldFd);
            throw XbaseError(XbaseError::FileInUseByAnother,
                             QStringLiteral("File is in use by another user: %1.").arg(target));
        }
    }
    int fd = -1;
    try {
        TableWriter writer(target + Fresh, header, CodePage::forNumber(create.codePage), MemoFile::DefaultBlockSize);
        writer.finish();
        FileSwap swap(target);
        swap.replace(writer.path(), target);
        QString memo;
        if (!writer.memoPath().isEmpty()) {
            memo = table_paths::companion(target, header.memoKind == MemoKind::Dbt ? ".dbt" : ".fpt");
            swap.replace(writer.memoPath(), memo);
        }
        // A new table has no tags, so an old index file goes in any case, and so does an old memo
        // file the new table does not use.
        dropStaleCompanions(swap, target, memo, false);
        try {
            swap.commit();
        } catch (...) {
            if (swap.started())
                ::close(writer.release());
            throw;
        }
        fd = writer.release();
    } catch (...) {
        if (oldFd >= 0)
            ::close(oldFd);
        throw;
    }
    // Closed only now, since closing drops the exclusive lock that kept others from opening the
    // old table during the swap.
    if (oldFd >= 0)
        ::close(oldFd);
    const bool exclusive = options.mode == OpenMode::Exclusive;
    if (!exclusive)
        TableLocks(fd).openShared(); // our own write lock on the open byte turns into a read lock
    return openLocked(target, fd, exclusive, false, options);
}

// Rewrites the table with each field taken from itself (three fields give the sources 0, 1, 2),
// leaving out the rows marked deleted. The rows left are numbered anew without gaps.
void Table::pack()
{
    requireExclusive("PACK");
    QList<int> same;
    for (int i = 0; i < m_header.schema.count(); ++i)
        same << i;
    rewrite(m_header.schema, same, true, true);
}

// The same rewrite as PACK but without reading a row: the layout stays, the tags are built again
// with no entries, and automatic integers go on counting instead of starting over.
void Table::zap()
{
    requireExclusive("ZAP");
    QList<int> same;
    for (int i = 0; i < m_header.schema.count(); ++i)
        same << i;
    rewrite(m_header.schema, same, false, false);
}

// Inserts the field and marks its source as -1, which rewrite() fills with a blank. Adding at
// position 1 to the fields A, B, C gives the sources 0, -1, 1, 2.
void Table::addField(const Field &field, int position)
{
    Schema schema = m_header.schema;
    QList<int> sources;
    for (int i = 0; i < schema.count(); ++i)
        sources << i;
    // A position outside the layout, such as a negative one, means the end.
    if (position < 0 || position > schema.count())
        position = schema.count();
    schema.insert(position, field);
    sources.insert(position, -1);
    restructure(schema, sources);
}

// Replaces the whole description of the field, its name included, at the same position. The
// sources stay 0, 1, 2 and so on, so the old values are carried over and fitted to the new type
// and width.
void Table::alterField(const QString &name, const Field &field)
{
    const int at = m_header.schema.indexOf(name);
    if (at < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Field %1 is not found in %2.").arg(name, m_name));
    Schema schema = m_header.schema;
    QList<int> sources;
    for (int i = 0; i < schema.count(); ++i)
        sources << i;
    Field changed = field;
    // An automatic number keeps counting from where it stood.
    if (changed.isAutoinc() && schema.at(at).isAutoinc())
        changed.autoincNext = nextAutoinc(at);
    schema[at] = changed;
    restructure(schema, sources);
}

// Takes the field out of the layout and its source out of the list at the same place, which keeps
// the two in step: dropping B from A, B, C leaves the sources 0, 2.
void Table::dropField(const QString &name)
{
    const int at = m_header.schema.indexOf(name);
    if (at < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Field %1 is not found in %2.").arg(name, m_name));
    Schema schema = m_header.schema;
    QList<int> sources;
    for (int i = 0; i < schema.count(); ++i)
        sources << i;
    schema.remove(at);
    sources.removeAt(at);
    restructure(schema, sources);
}

void Table::restructure(const Schema &schema, const QList<int> &sources)
{
    restructure(schema, sources, RowAdjust());
}

// Checks the mapping for rewrite(), which uses it without checks of its own: one source for each
// new field, either an old field's position or -1 for a blank. Rows marked deleted are kept with
// their mark, so record numbers do not change.
void Table::restructure(const Schema &schema, const QList<int> &sources, const RowAdjust &adjust)
{
    requireExclusive("ALTER TABLE");
    if (sources.size() != schema.count())
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("The new layout of %1 names %2 fields and %3 sources.")
                             .arg(m_name)
                             .arg(schema.count())
                             .arg(sources.size()));
    for (int s : sources) {
        if (s < -1 || s >= m_header.schema.count())
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Field %1 is not found in %2.").arg(s).arg(m_name));
    }
    rewrite(schema, sources, true, false, adjust);
}

// Builds the table, memo and index files anew beside the old ones, swaps them in together and
// reloads this object from the result. Field i of the new layout takes its values from old field
// sources[i]. The object works on the old files until the swap has succeeded, so a failure before
// that leaves it reading the old table.
void Table::rewrite(const Schema &layout, const QList<int> &sources, bool keepRows, bool dropDeleted,
                    const RowAdjust &adjust)
{
    requireWritable();
    if (m_bulk)
        endBulk();
    // With the same layout the present key functions are reused, and keyOf() throws for a tag that
    // has none. The tags are therefore checked here, before anything is written.
    const bool sameLayout = layout == m_header.schema;
    if (sameLayout)
        requireBoundTags();

    // Automatic numbers go on from where the header has them now.
    Schema schema = layout;
    for (int i = 0; i < schema.count(); ++i) {
        const int s = sources.at(i);
        // The larger number wins: with 5 in the layout and 12 reached by the table it goes on from
        // 12, with 20 in the layout from 20.
        if (schema.at(i).isAutoinc() && s >= 0 && m_header.schema.at(s).isAutoinc() && schema.at(i).type == 'I')
            schema[i].autoincNext = qMax(schema.at(i).autoincNext, nextAutoinc(s));
    }
    DbfHeader header = DbfHeader::build(schema, m_header.format, codePage());
    header.codePageMark = m_header.codePageMark;
    // The index and memo bits are worked out anew and the others carried over: 0x07 becomes 0x06
    // for a Visual table with a memo and 0x04 without one.
    header.tableFlags =
        quint8((m_header.tableFlags & ~(ForeignIndexFlag | MemoFlag))
               | (header.memoKind != MemoKind::None && header.format == DbfFormat::Visual ? MemoFlag : 0));
    if (header.format == DbfFormat::Visual && m_header.format == DbfFormat::Visual)
        header.backlink = m_header.backlink; // a database path, if the table belongs to one

    // The tags, keyed anew where the layout changed; a key that no longer binds loses its tag.
    struct NewTag {
        QString name;
        QString expression;
        bool descending;
        KeyFunction key;
        std::vector<IndexFile::Entry> entries;
    };
    std::vector<NewTag> tags;
    for (const auto &tag : m_tags) {
        KeyFunction key;
        if (sameLayout) {
            // Borrows the TableOrder from m_tags. The key is called only in the row loop below,
            // while m_tags is still untouched.
            key = [order = tag.get()](const Record &r) { return order->keyOf(r); };
        } else {
            // A tag added without an expression has an empty one, so its name is tried as the
            // expression.
            const QString expression = tag->expression().isEmpty() ? tag->name() : tag->expression();
            key = m_binder(expression, header.schema, m_codePage->codecName());
        }
        if (key)
            tags.push_back({tag->name(), tag->expression(), tag->descending(), std::move(key), {}});
    }

    const int blockSize = m_memo ? m_memo->blockSize() : MemoFile::DefaultBlockSize;
    TableWriter writer(m_path + Fresh, header, *m_codePage, blockSize);
    if (keepRows) {
        const qint64 count = recordCount();
        for (qint64 r = 1; r <= count; ++r) {
            const char *old = recordBytes(r);
            const bool deleted = RecordCodec::isDeleted(old);
            if (dropDeleted && deleted)
                continue;
            Record row;
            row.reserve(schema.count());
            for (int i = 0; i < schema.count(); ++i) {
                const int s = sources.at(i);
                const Field &f = writer.header().schema.at(i);
                // The value is decoded with the old layout and fitted to the new field; a field
                // without a source starts blank.
                row.append(s >= 0 ? fitToField(f, m_codec->decode(old, s)) : blankOf(f));
            }
            if (adjust) {
                adjust(row);
                // The callback may leave values that do not suit their fields, so each is fitted
                // again. It must not shorten the row, which is indexed here by the new field
                // count.
                for (int i = 0; i < schema.count(); ++i)
                    row[i] = fitToField(writer.header().schema.at(i), row.at(i));
            }
            const QByteArray &written = writer.append(row, deleted);
            if (!tags.empty()) {
                // The key is taken from the bytes just written, not from the values handed in, so
                // it matches what a later read of the record gives even where storing changed a
                // value. The deleted mark follows the last field, as value 3 in a table of three
                // fields.
                Record input = writer.codec().decodeAll(written.constData());
                input.append(Value(deleted));
                for (NewTag &t : tags)
                    t.entries.emplace_back(t.key(input), writer.count());
            }
        }
    }
    writer.finish();

    FileSwap swap(m_path);
    swap.replace(writer.path(), m_path);
    QString memo;
    if (!writer.memoPath().isEmpty()) {
        memo = table_paths::companion(m_path, header.memoKind == MemoKind::Dbt ? ".dbt" : ".fpt");
        swap.replace(writer.memoPath(), memo);
    }
    // A table with an index file gets a new one even if no tag survived; a table without one gets
    // none.
    const bool ownIndex = bool(m_index);
    if (ownIndex) {
        const QString fresh = indexPath() + Fresh;
        {
            // Lives in a block of its own, so that the object is gone before its file is handed to
            // the swap.
            std::unique_ptr<IndexFile> index = IndexFile::create(fresh);
            if (!index)
                throw XbaseError(XbaseError::AccessDenied,
                                 QStringLiteral("Cannot create the index file %1.").arg(fresh));
            for (NewTag &t : tags) {
                IndexFile::TagInfo info;
                info.name = t.name;
                info.expression = t.expression;
                info.descending = t.descending;
                index->buildTag(info, std::move(t.entries));
            }
        }
        swap.replace(fresh, indexPath());
    }
    dropStaleCompanions(swap, m_path, memo, ownIndex);
    try {
        swap.commit();
    } catch (...) {
        // Once the journal is down the fresh files belong to it, whatever happened next.
        if (swap.started())
            ::close(writer.release());
        else
            swap.abandon();
        throw;
    }

    // The new file is ours already: its writer locked it for exclusive use before it was put in place.
    const int fd = writer.release();
    // Lets go of the old files. The lock fields below described locks on the old descriptor and
    // are cleared before load() reads the table through the new one.
    close();
    m_fd = fd;
    m_locks = TableLocks(fd);
    m_lockedRecord = 0;
    m_fileLocked = false;
    m_fileHoldsWrite = false;
    load();
}

} // namespace remit
