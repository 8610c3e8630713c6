#pragma once

#include "platform/xbase/index/index_file.h"
#include "platform/xbase/record_source.h"
#include "platform/xbase/table/dbf_header.h"
#include "platform/xbase/table/table_locks.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace remit {

class CodePage;
class MemoFile;
class RecordCodec;
class TableOrder;

enum class OpenMode { Exclusive, Shared };

// Turns the key expression stored with an index tag into the function that computes it, so a
// table opened later (or by another workstation) keeps the tag in step. The evaluator supplies the
// real one; without it a key that names one field is understood (fieldKeyBinder). An empty result
// means the expression cannot be evaluated here.
using KeyBinder = std::function<KeyFunction(const QString &expression, const Schema &schema, const char *codec)>;
KeyFunction fieldKeyBinder(const QString &expression, const Schema &schema, const char *codec);

struct TableOptions {
    OpenMode mode = OpenMode::Exclusive; // a table opened without naming a mode is opened exclusively
    int lockTimeoutMs = 10000;           // how long a lock is retried before it fails
    int codePage = 0;                    // 0: as the table's code page mark says (1251 when it names none)
    KeyBinder keyBinder;                 // null: fieldKeyBinder
};

struct CreateOptions {
    DbfFormat format = DbfFormat::Visual;
    int codePage = 1251;
};

// One open table file NAME.dbf with its memo file (NAME.fpt, NAME.dbt for dBASE III) and its
// compound index file NAME.cdx, shared with other processes and workstations through the locks of
// docs/formats/locking.md.
//
// - Reads see other workstations' changes at once: the file is mapped and the record count is
//   taken from the header at every call.
// - Every change is written at once, under the table's write lock; an append writes the row first
//   and then the header count, so a process that dies half way leaves every committed row intact
//   and at most an ignored tail. A bulk append (BulkAppend) writes rows in large blocks instead and
//   commits them block by block.
// - Rows marked deleted are read like any other (isDeleted() tells); hiding them is the work
//   area's business.
// - Text is stored in the table's code page (1251 unless its mark or the caller says otherwise);
//   fields marked binary are never translated. Character fields read back at their full width.
// - Key functions of tags receive the row's values followed by one more logical value, the row's
//   deletion mark, so a tag can order by DELETED().
// - PACK, ZAP and structure changes need exclusive use; they write new files aside and swap them
//   in (FileSwap), so an interruption leaves either the old table or the new one.
class Table final : public RecordSource {
public:
    // Throws XbaseError: FileNotFound, NotATable, TableCorrupt, FileInUseByAnother (another open
    // excludes this one), AccessDenied.
    static std::unique_ptr<Table> open(const QString &path, const TableOptions &options = {});
    // Creates (or replaces) the table with its memo file and opens it. A table of that name that
    // another process has open is not replaced (FileInUseByAnother); its old index file goes.
    static std::unique_ptr<Table> create(const QString &path, const Schema &schema, const CreateOptions &create = {},
                                         const TableOptions &options = {});
    ~Table() override;

    const QString &path() const { return m_path; }
    QString name() const override { return m_name; }
    const Schema &schema() const override { return m_header.schema; }
    DbfFormat format() const { return m_header.format; }
    int versionByte() const { return m_header.version; }
    int codePage() const;
    bool isExclusive() const { return m_exclusive; }
    bool isReadOnly() const { return m_readOnly; }
    int lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(int ms) { m_lockTimeout = ms; }
    // The number the next appended row gets in an autoincrement field, as the header says now.
    qint32 nextAutoinc(int field) const;

    qint64 recordCount() const override;
    Record read(qint64 recno) const override;
    Value value(qint64 recno, int field) const override;
    bool isDeleted(qint64 recno) const override;

    qint64 append(const Record &values) override;
    // The same row born with the deletion mark: invisible to every walk of the program until it is
    // recalled, and no writer's free row meanwhile.
    qint64 appendDeleted(const Record &values);
    // The row the last append wrote, its automatic numbers assigned: read without reading the row,
    // which a bulk append or a batch may still hold back.
    const Record &appendedRow() const { return m_appendRow; }
    void write(qint64 recno, const Record &values) override;
    void setValue(qint64 recno, int field, const Value &value) override;
    void setDeleted(qint64 recno, bool deleted) override;
    // Puts what this open has written on the disk (rows a batch or a bulk append holds back are
    // written first): after it a power cut keeps the rows as they are now. The index file is left
    // to the index check.
    void sync();
    // The same for every open of the table file at `path` and its memo file, whatever process made
    // the changes; false when the table cannot be opened for it.
    static bool syncFiles(const QString &path);

    // Many appends in one hold of the write lock, written in blocks of about a megabyte; each block
    // is committed when it is written, the tags catch up at the end. For loads and copies: other
    // workstations cannot change the table meanwhile. finish() reports errors; the destructor of an
    // unfinished one finishes it and can only log them.
    class BulkAppend {
    public:
        explicit BulkAppend(Table &table);
        ~BulkAppend();
        void finish();

    private:
        Table *m_table;
    };

    // Many changes (rewrites, deletions, appends) under one hold of the file lock, the write lock
    // and the index file's lock, the index committed once at the end: for an operation that
    // changes many rows at once. A changed row is written at once; appended rows wait in blocks of
    // about a megabyte, each written when it is full, when one of its rows is read or another row
    // changes, and at the end. Other workstations wait for the end to lock, change or append
    // rows, and to read the index.
    // The index file is marked as being updated for the whole time, so a process that dies inside a
    // batch leaves an index that every open reports as damaged (and the index check rebuilds),
    // never one that silently disagrees with the rows. Record locks are granted at once and
    // unlock() keeps the batch's file lock. No bulk append, tag build or structure change runs
    // inside one, and nothing may run meanwhile that reads this index through another open (in a
    // single-threaded program: no message box, whose event loop could). The constructor throws
    // FileInUseByAnother when the file lock is not granted in time. finish() reports errors; the
    // destructor of an unfinished one finishes it and can only log them.
    class Batch {
    public:
        explicit Batch(Table &table);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        void finish();

    private:
        Table *m_table;
    };

    // The index file's read lock held for a run of seeks and walks (a window loading the rows of
    // many keys): each step would otherwise take and drop it, and read the index header again.
    // Writers of other opens wait until it ends; a change of this table's keys meanwhile is refused
    // (XbaseError). Nothing happens for a table without an index.
    class ReadHold {
    public:
        explicit ReadHold(Table &table);
        ~ReadHold();
        ReadHold(const ReadHold &) = delete;
        ReadHold &operator=(const ReadHold &) = delete;

    private:
        IndexFile *m_index;
    };

    QStringList tagNames() const override;
    Order *tag(const QString &name) override;
    // Builds (or rebuilds) a tag. Without an expression the tag is stored without one, and a later
    // open binds it by its name (which fieldKeyBinder understands when it names a field). Needs
    // exclusive use; a tag whose key cannot be bound at a later open blocks changes there.
    Order *addTag(const QString &name, KeyFunction key, bool descending = false) override;
    Order *addTag(const QString &name, const QString &expression, KeyFunction key, bool descending = false);
    void removeTag(const QString &name) override;
    // Removes every tag and the index file itself. Needs exclusive use.
    void removeAllTags();
    // Builds every tag anew from the rows.
    void reindex();
    bool hasIndexFile() const { return bool(m_index); }
    QString indexPath() const;
    // How much of the index a check reads: every page, or only what does not grow with the rows
    // (the header, the file size, the pages along each tag's edges; IndexFile::verifyEdges()).
    enum class IndexCheck { Full, Edges };
    // Empty when the index is sound: its pages check out and every tag holds one entry per row,
    // deleted rows included. Otherwise what is wrong.
    QString checkIndex(IndexCheck depth = IndexCheck::Full) const;
    // An index file that another writer left half updated when it died (its lock free, its mark
    // set) is built anew from the rows, every tag its directory names, under this open's file lock
    // and write lock, so that other workstations need not wait for a login that has the table alone.
    // False when the index needs no such repair (sound, missing, damaged otherwise, or a writer at
    // work), when a key cannot be evaluated here, or when the file lock is not had within
    // `lockTimeoutMs`. Opens elsewhere that found the index unusable take it up again at their next
    // change or tag look-up.
    bool repairInterruptedIndex(int lockTimeoutMs);
    // Whether the index file was there but unusable when this open last looked.
    bool indexUnusable() const { return m_indexUnusable; }

    bool lockRecord(qint64 recno) override;
    bool lockFile() override;
    void unlock() override;
    bool isRecordLocked(qint64 recno) const override;
    bool isFileLocked() const override { return m_fileLocked; }

    // Exclusive use only. PACK drops the rows marked deleted and compacts the memo file; ZAP drops
    // every row. Both rebuild the tags.
    void pack();
    void zap();
    // Structure changes keep every value and the physical order of the other fields. `position`
    // -1 appends the field at the end. Values are converted to the new field as a REPLACE would;
    // a value that does not fit stops the change with the table untouched.
    void addField(const Field &field, int position = -1);
    void alterField(const QString &name, const Field &field);
    void dropField(const QString &name);
    // The general form: the new layout and, for each of its fields, the old field it takes its
    // values from (-1: a new field, blank).
    void restructure(const Schema &schema, const QList<int> &sources);
    // The same, with every new row (values in the new layout) handed to `adjust` before it is
    // written, for a conversion whose values change with the layout in one swap.
    using RowAdjust = std::function<void(Record &row)>;
    void restructure(const Schema &schema, const QList<int> &sources, const RowAdjust &adjust);

private:
    friend class TableOrder;
    class WriteLock;
    struct Bulk;

    Table(const QString &path, int fd, bool exclusive, bool readOnly, const TableOptions &options);
    static std::unique_ptr<Table> openLocked(const QString &path, int fd, bool exclusive, bool readOnly,
                                             const TableOptions &options);
    void load();
    void close();
    void bindTags();
    // An index file that was unusable at the open, looked at again: another workstation may have
    // rebuilt it since.
    void retryIndex();
    qint64 appendRow(const Record &values, bool deleted);
    const char *mapped(qint64 offset, qint64 length) const;
    void unmap() const;
    quint32 committedCount() const;
    const char *recordBytes(qint64 recno) const;
    // The common case of recordBytes(), which every field read takes: a row the header counts,
    // inside what is mapped and seen. Null for any other. `at`: the byte of the row about to be
    // read.
    const char *mappedRecord(qint64 recno, int at = 0) const;
    void checkRecno(qint64 recno) const;
    int checkedField(int field) const;
    Record keyInput(const char *record) const;
    Record keyInput(const Record &row, bool deleted) const;
    // The key of every tag for the record's bytes. A tag on one field takes it from the bytes; the
    // others evaluate their key on `values` (the row as written) or, without them, on the decoded row.
    std::vector<QByteArray> keysOf(const char *record, const Record *values) const;
    QByteArray keyOf(const TableOrder &tag, const char *record) const;
    Record fitted(const Record &values, bool appending) const;
    void fitInto(Record &out, const Record &values, bool appending) const;

    void requireWritable() const;
    void requireExclusive(const char *command) const;
    void requireBoundTags() const;
    void writeBytes(const void *data, qint64 size, qint64 offset) const;
    void writeInPlace(const char *data, qint64 size, qint64 offset);
    void writeHeader(quint32 count);
    void assignAutoinc(Record &values, bool fromDisk);
    void checkKeys(const std::vector<QByteArray> &keys, qint64 recno) const;
    void insertKeys(const std::vector<QByteArray> &keys, qint64 recno);
    void updateKeys(const std::vector<QByteArray> &before, const std::vector<QByteArray> &after, qint64 recno);
    void writeRecord(qint64 recno, const QByteArray &record, const QByteArray &old);

    void insertSorted(const TableOrder &tag, std::vector<IndexFile::Entry> entries);
    void beginBatch();
    void endBatch();
    void refuseInBatch(const char *command) const;
    void beginBulk();
    void flushBulk(bool catchUpIndex) const;
    void endBulk();

    TableOrder *findTag(const QString &name) const;
    std::vector<IndexFile::Entry> entriesFor(const TableOrder &tag) const;
    QString memoPath() const;
    void rewrite(const Schema &schema, const QList<int> &sources, bool keepRows, bool dropDeleted,
                 const RowAdjust &adjust = {});

    QString m_path;
    QString m_name;
    int m_fd = -1;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_lockTimeout = 10000;
    int m_codePageOverride = 0;
    KeyBinder m_binder;
    DbfHeader m_header;
    const CodePage *m_codePage = nullptr;
    TableLocks m_locks;
    std::unique_ptr<MemoFile> m_memo;
    std::unique_ptr<RecordCodec> m_codec;
    QByteArray m_blank; // a record with every field blank
    std::unique_ptr<IndexFile> m_index;
    bool m_indexUnusable = false;
    std::vector<std::unique_ptr<TableOrder>> m_tags;

    mutable const char *m_map = nullptr;
    mutable qint64 m_mapLength = 0;
    mutable qint64 m_knownSize = 0;

    QDate m_today; // the date written into the header at changes
    qint64 m_todayTakenAt = 0;
    int m_writeDepth = 0;
    bool m_heldFileForWrite = false;
    qint64 m_lockedRecord = 0;
    bool m_fileLocked = false;
    bool m_fileHoldsWrite = false; // the file lock holds the write byte, until unlock()
    std::unique_ptr<Bulk> m_bulk;
    std::unique_ptr<WriteLock> m_batch; // the write lock of a Batch
    bool m_batchTookFileLock = false;
    Record m_appendRow;              // the row an append is fitting and writing
    std::vector<char> m_appendBytes; // its bytes and the end mark
};

} // namespace remit
