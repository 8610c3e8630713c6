#pragma once

#include "platform/xbase/schema.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace remit {

// The key function of an index tag: the key of a record, given its values. Tags built from
// expression text get one from the evaluator. Sources call it with the row's values followed by
// one more logical value, the row's deletion mark, so a key can order by DELETED().
using KeyFunction = std::function<QByteArray(const Record &)>;

// A place in an index order: the entry's key and its record. Record 0 means "no entry" (end).
struct OrderPosition {
    QByteArray key;
    qint64 recno = 0;
    bool atEnd() const { return recno == 0; }
};

// One index tag over a record source. Positions run in ascending key order, equal keys in record
// order; a descending tag is walked backwards by the work area. Other workstations may change the
// index between two calls, so a walk carries its position (key and record), not a pointer.
class Order {
public:
    virtual ~Order() = default;
    virtual QString name() const = 0;
    virtual bool descending() const = 0;
    virtual QByteArray keyOf(const Record &values) const = 0;
    virtual qint64 entryCount() const = 0;
    virtual OrderPosition first() const = 0;
    virtual OrderPosition last() const = 0;
    virtual OrderPosition next(const OrderPosition &at) const = 0;
    virtual OrderPosition prev(const OrderPosition &at) const = 0;
    // The first entry (ascending) whose key is >= `key`; `*found` when that key begins with `key`.
    virtual OrderPosition seek(const QByteArray &key, bool *found) const = 0;
    // The last entry (ascending) whose key begins with `key`, or is below it; for descending seeks.
    virtual OrderPosition seekLast(const QByteArray &key, bool *found) const = 0;
};

// The record interface shared by tables and in-memory cursors. Record numbers start at 1 and count
// deleted rows; deleted rows keep their number until the source is packed.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual QString name() const = 0;
    virtual const Schema &schema() const = 0;
    // All rows, deleted ones included. For a shared table this sees rows other workstations added.
    virtual qint64 recordCount() const = 0;
    virtual Record read(qint64 recno) const = 0;
    virtual Value value(qint64 recno, int field) const { return read(recno).at(field); }
    virtual bool isDeleted(qint64 recno) const = 0;

    // Appends a row (missing trailing values are blank, automatic numbers assigned) and returns its
    // record number; read() gives the assigned numbers right after.
    virtual qint64 append(const Record &values) = 0;
    virtual void write(qint64 recno, const Record &values) = 0;
    virtual void setValue(qint64 recno, int field, const Value &value) = 0;
    virtual void setDeleted(qint64 recno, bool deleted) = 0;

    virtual QStringList tagNames() const = 0;
    // The tag called `name` (ignoring case), or nullptr.
    virtual Order *tag(const QString &name) = 0;
    // Builds (or rebuilds) a tag and keeps it in step with every later change.
    virtual Order *addTag(const QString &name, KeyFunction key, bool descending = false) = 0;
    virtual void removeTag(const QString &name) = 0;

    // Locks: a record lock (at most one per source: taking one releases the previous) and the file
    // lock, each retried for the source's lock timeout. False when another holder kept it.
    // Cursors are private, so they always grant them.
    virtual bool lockRecord(qint64 recno) = 0;
    virtual bool lockFile() = 0;
    virtual void unlock() = 0;
    virtual bool isRecordLocked(qint64 recno) const = 0;
    virtual bool isFileLocked() const = 0;
};

} // namespace remit
