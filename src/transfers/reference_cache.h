#pragma once

#include "platform/xbase/schema.h"

#include <QString>

#include <memory>
#include <vector>

namespace remit {

struct TableAccess;
struct TransferEnv;

// What a table file looked like when its rows were read: device, inode, size, and the times of
// its last change. Another workstation's change of the file alters one of them.
struct FileStamp {
    qint64 device = -1, inode = -1, size = -1;
    qint64 modified = 0, changed = 0; // nanoseconds since the epoch
    bool exists = false;

    static FileStamp of(const QString &nativePath);
    // The same of an open file; `gone` when the file has no name any more (replaced or deleted).
    static FileStamp ofOpen(int fd, bool *gone);
    bool operator==(const FileStamp &) const = default;
};

// The rows of one shared table, kept between calls and read afresh only when the file has changed
// since they were read. A change made in the same tick of the file's clock as the reading would
// leave the times as they were, so rows read while the file's last change is still recent are
// read again at the next call, until the change has aged past any clock tick.
class TableSnapshot {
public:
    explicit TableSnapshot(QString table) : m_table(std::move(table)) {}
    ~TableSnapshot();
    TableSnapshot(const TableSnapshot &) = delete;
    TableSnapshot &operator=(const TableSnapshot &) = delete;

    // Brings the rows up to date; true when they were read anew. The table is read through the
    // session (its area when open, else a shared open for the read); rows with the deletion mark
    // are left out. Throws XbaseError when the table cannot be opened.
    bool refresh(const TransferEnv &env);
    const QString &table() const { return m_table; }
    const Schema &schema() const { return m_schema; }
    const std::vector<Record> &rows() const { return m_rows; }
    // Counts the readings, so what is built from the rows knows when to build again.
    quint64 generation() const { return m_generation; }

    // Reads the rows of `table` once, without keeping anything.
    static void read(const TableAccess &access, const QString &table, Schema *schema, std::vector<Record> *rows);

private:
    FileStamp stampNow(const TransferEnv &env);

    QString m_table;
    QString m_path;
    int m_fd = -1; // the file, held open so that its stamp is read without a path walk
    FileStamp m_stamp;
    bool m_recent = true;
    quint64 m_generation = 0;
    Schema m_schema;
    std::vector<Record> m_rows;
};

struct RuleSet;
struct Tariffs;

// The reference rows the fee calculation and the rule check read for every transfer: fee kinds,
// tariff grid and validation rules, each checked against its file at every calculation, so a
// change made by another workstation counts from the next calculation on.
class ReferenceCache {
public:
    ReferenceCache();
    ~ReferenceCache();

    // The tariffs as they stand now, built again when v13 or v14 changed.
    const Tariffs &tariffs(const TransferEnv &env);
    // The rules as they stand now.
    const RuleSet &rules(const TransferEnv &env);

private:
    TableSnapshot m_kinds{QStringLiteral("v13")};
    TableSnapshot m_grid{QStringLiteral("v14")};
    TableSnapshot m_rules{QStringLiteral("v29")};
    std::unique_ptr<Tariffs> m_tariffs;
    quint64 m_kindsBuilt = 0, m_gridBuilt = 0;
    std::unique_ptr<RuleSet> m_ruleSet;
    quint64 m_rulesBuilt = 0;
};

} // namespace remit
