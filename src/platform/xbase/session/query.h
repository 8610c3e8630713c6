#pragma once

#include "platform/xbase/schema.h"
#include "platform/xbase/session/work_area.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace remit {

class Cursor;
class DataSession;

// One combination of source rows while a query runs: a current row per source. A source that an
// outer join found no row in gives nulls.
class QueryRow {
public:
    // "alias.field", or a bare field name: the first source (in join order) that has it.
    Value value(const QString &name) const;
    Value value(const QString &alias, const QString &field) const;
    // As value(), but false instead of an error when no source has the field (an empty alias: a bare
    // name), so that an expression can go on to look for a variable of that name.
    bool tryValue(const QString &alias, const QString &field, Value *out) const;
    // The work area that walks a source, positioned on its current row.
    const WorkArea &area(const QString &alias) const;
    const WorkArea &area(int source) const { return *m_areas.at(source); }
    bool matched(int source) const { return m_matched.at(source); }

private:
    friend class Query;
    int sourceOf(const QString &alias) const;
    Value valueAt(int source, int field) const;

    std::vector<WorkArea *> m_areas;
    std::vector<bool> m_matched;
};

using RowExpr = std::function<Value(const QueryRow &)>;
using RowKey = std::function<QByteArray(const QueryRow &)>;
using RowCondition = std::function<bool(const QueryRow &)>;

// The SELECTs of the program, written as code: a first source, joins (through an index seek or a
// scan), a condition, output columns with aggregates, grouping and order, into a new cursor.
//
//     auto sums = Query(&session)
//         .from(session.area("v21_"))
//         .joinSeek(session.area("v25_"), "v25__02", [](const QueryRow &r) { return r.value("v21_.v21__01"); })
//         .where([](const QueryRow &r) { return r.value("v25__99").number() == 0; })
//         .column("v21__02")
//         .sum("v25__04", "total")
//         .groupBy({"v21__02"})
//         .into(session, "ListSum");
//
// Rows with the deletion mark are skipped as the session says; work areas keep their pointer,
// order and filter (a filter does not limit a query). Texts compare padded with blanks: group keys
// and join keys equal apart from trailing blanks match. A grouped query may also select plain
// columns: each takes its value from the group's last row. An ungrouped query with aggregates
// gives one row, also over no rows (COUNT 0, the other aggregates null).
class Query {
public:
    enum class Aggregate { None, Sum, Count, Min, Max, Avg };

    // With a session, its settings apply and the first source's area (when it is one of the
    // session's) is selected while the query runs, so conditions that read the selected area work.
    explicit Query(DataSession *session = nullptr);
    ~Query();
    Query(Query &&) noexcept;
    Query &operator=(Query &&) noexcept;

    // A work area as a source: walked in physical order, its state restored afterwards.
    Query &from(WorkArea &area);
    // A source walked through a private view under `alias` (the source's name when empty).
    Query &from(std::shared_ptr<RecordSource> source, const QString &alias = {});
    // A work area as a source, walked over these records only, in this order; rows with the
    // deletion mark are still left out as the session says. For a caller that has just walked the
    // area and knows which rows it wants: the query then does not test every row again.
    Query &fromRecords(WorkArea &area, std::vector<qint64> recnos);

    // For each row so far, the rows of `area` whose key in `tag` equals `key` (a value, encoded as
    // the index encodes it, or key bytes). An outer join keeps rows without a match, with nulls.
    Query &joinSeek(WorkArea &area, const QString &tag, RowExpr key, bool outer = false);
    Query &joinSeekKey(WorkArea &area, const QString &tag, RowKey key, bool outer = false);
    Query &joinSeek(std::shared_ptr<RecordSource> source, const QString &alias, const QString &tag, RowExpr key,
                    bool outer = false);
    // For each row so far, every row of `area` that meets `on`.
    Query &joinScan(WorkArea &area, RowCondition on, bool outer = false);
    Query &joinScan(std::shared_ptr<RecordSource> source, const QString &alias, RowCondition on, bool outer = false);

    // Conditions on the combined row; several must all hold.
    Query &where(RowCondition condition);
    // A condition on the first source's row, read through its work area (a bound filter text).
    Query &whereArea(AreaCondition condition);

    // A field of a source ("alias.field" or bare), keeping its definition; named `as` when given.
    Query &column(const QString &sourceField, const QString &as = {});
    Query &column(const Field &field, RowExpr expr);
    Query &aggregate(Aggregate kind, const Field &field, RowExpr expr);
    // Aggregates of a source field; the result field is derived (N 20 with the field's decimals,
    // currency stays currency; COUNT N 10). COUNT without a field counts rows.
    Query &sum(const QString &sourceField, const QString &as = {});
    Query &count(const QString &as, const QString &sourceField = {});
    Query &min(const QString &sourceField, const QString &as = {});
    Query &max(const QString &sourceField, const QString &as = {});
    Query &avg(const QString &sourceField, const QString &as = {});

    // Output column names. Without an order, a grouped result comes in group-key order.
    Query &groupBy(const QStringList &columns);
    // Output column names, in turn; stable for equal keys.
    Query &orderBy(const QString &column, bool descending = false);
    // A condition on the finished output row (HAVING).
    Query &having(std::function<bool(const Record &, const Schema &)> condition);

    // Runs the query into a new cursor called `name`.
    std::shared_ptr<Cursor> into(const QString &name);
    // Runs it into a cursor opened in the session under `alias`, replacing what held the alias.
    WorkArea &into(DataSession &session, const QString &alias);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace remit
