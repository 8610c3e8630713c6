#pragma once

#include "platform/xbase/record_source.h"
#include "platform/xbase/session/cursor_tag.h"

#include <memory>
#include <vector>

namespace remit {

// An in-memory table made at run time from a field list: record numbers from 1, deletion marks,
// nulls where the fields accept them, automatic numbers where the layout asks, and tags kept in step
// with every change (a key function gets the row's values followed by its deletion mark, as a
// table's does). A cursor belongs to one session, so its locks are always granted. Several
// work areas may share one cursor (through its shared_ptr): they see the same rows.
class Cursor : public RecordSource {
public:
    Cursor(const QString &name, const Schema &schema);
    static std::shared_ptr<Cursor> create(const QString &name, const Schema &schema);

    QString name() const override { return m_name; }
    const Schema &schema() const override { return m_schema; }
    qint64 recordCount() const override { return qint64(m_rows.size()); }
    Record read(qint64 recno) const override;
    Value value(qint64 recno, int field) const override;
    // The same value without a copy, for walks that test one field of every row; it stays valid
    // until the row changes.
    const Value &valueRef(qint64 recno, int field) const;
    bool isDeleted(qint64 recno) const override;

    qint64 append(const Record &values) override;
    void write(qint64 recno, const Record &values) override;
    void setValue(qint64 recno, int field, const Value &value) override;
    void setDeleted(qint64 recno, bool deleted) override;

    QStringList tagNames() const override;
    Order *tag(const QString &name) override;
    Order *addTag(const QString &name, KeyFunction key, bool descending = false) override;
    void removeTag(const QString &name) override;

    bool lockRecord(qint64 recno) override;
    bool lockFile() override;
    void unlock() override;
    bool isRecordLocked(qint64 recno) const override { return recno == m_lockedRecord; }
    bool isFileLocked() const override { return m_fileLocked; }

    // Removes every row; tags stay, empty.
    void zap();
    // Drops the deleted rows for good; the others are renumbered and the tags rebuilt.
    void pack();

private:
    struct Row {
        Record values;
        bool deleted = false;
    };
    const Row &row(qint64 recno) const;
    Row &row(qint64 recno);
    Record fitted(const Record &values, bool appending) const;
    // What key functions get: the row's values followed by its deletion mark, as for tables.
    static Record keyInput(const Row &row);
    void store(qint64 recno, Row changed);
    // Every row's key, sorted into the tag at once.
    void loadTag(CursorTag &tag) const;
    int checkedField(int field) const;

    QString m_name;
    Schema m_schema;
    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<CursorTag>> m_tags;
    qint64 m_lockedRecord = 0;
    bool m_fileLocked = false;
};

} // namespace remit
