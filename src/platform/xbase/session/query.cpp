/*
 * Runs a query written as calls: the builder methods only record sources, conditions and columns,
 * and into() does the work. run() prepares the borrowed work areas, resolves column names to
 * positions, and lets walk() recurse through the sources, one level per join. Each complete
 * combination that meets the conditions goes to a sink, which stores a row or feeds an
 * accumulator. HAVING, sorting and the copy into a new cursor follow. All levels share one
 * QueryRow, which points at the areas themselves, so its values hold only until an area moves. The
 * first source must be given before a join.
 */
#include "platform/xbase/session/query.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/session/query_aggregate.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>
#include <map>
#include <optional>

namespace remit {

namespace {

// First and Scan both step through the whole area, Scan testing its condition on each row; Seek
// visits only the index entries that match a key.
enum class JoinKind { First, Seek, Scan };

// One level of the nested walk. `area` is what the code reads through in either case; when `owned`
// is set it points to that same object, whose address stays the same when the Source moves inside
// the vector.
struct Source {
    WorkArea *area = nullptr;        // the area that walks the source
    std::unique_ptr<WorkArea> owned; // a private view, when the caller gave a bare source
    JoinKind kind = JoinKind::First;
    QString tag;
    RowKey key;
    RowCondition on;
    bool outer = false;
    std::optional<std::vector<qint64>> records; // the first source's rows, when the caller chose them
};

// A column starts with a `ref`, an `expr`, or neither, which is COUNT(*). Resolving turns a `ref`
// into an `expr` plus positions; a column given as an expression keeps -1 in both positions.
struct Column {
    Field field;
    RowExpr expr; // null while `ref` still names a source field
    Query::Aggregate kind = Query::Aggregate::None;
    QString ref;     // "alias.field" or a bare field, resolved when the query runs
    int source = -1; // the source and field `ref` named, once resolved
    int sourceField = -1;
};

// Texts equal apart from trailing blanks must meet in one group and one join key.
QByteArray withoutTrailingBlanks(QByteArray key)
{
    while (key.endsWith(' '))
        key.chop(1);
    return key;
}

// True when the entry is the key followed by nothing but blanks. The key must come without
// trailing blanks: for "AB" the entry "AB  " matches and "ABC " does not. An entry shorter than
// the key fails at startsWith.
bool exactKey(const QByteArray &entry, const QByteArray &key)
{
    for (qsizetype i = key.size(); i < entry.size(); ++i) {
        if (entry.at(i) != ' ')
            return false;
    }
    return entry.startsWith(key);
}

// A text part ends in a zero byte so that ("ab", "c") and ("abc", "") stay two groups.
QByteArray groupKeyOf(const Value &v)
{
    // A null text takes the plain path, without the trimming and the closing zero byte.
    if (v.isText() && !v.isNull())
        return withoutTrailingBlanks(encodeKey(v)) + QByteArray(1, '\0');
    return encodeKey(v);
}

} // namespace

// Everything the builder calls collect. The sources stand in join order, and their position is the
// index used by QueryRow, by Column::source and by the levels of walk().
struct Query::Impl {
    DataSession *session = nullptr;
    const SessionSettings *settings = nullptr;
    std::vector<Source> sources;
    std::vector<RowCondition> conditions;
    std::vector<Column> columns;
    QStringList groupBy;
    std::vector<std::pair<QString, bool>> orderBy;
    std::function<bool(const Record &, const Schema &)> having;

    Source &add(WorkArea *area, std::unique_ptr<WorkArea> owned, JoinKind kind);
    void resolveColumns(const QueryRow &row);
    bool hasAggregates() const;
    std::vector<Record> run(Schema *schema);
    void walk(size_t level, QueryRow &row, const std::function<void(const QueryRow &)> &sink);
};

Query::Query(DataSession *session) : d(std::make_unique<Impl>())
{
    // The settings are pointed to, not copied, so the session must outlive the query, and a
    // setting changed before into() still counts. Without a session the pointer stays null and
    // each reader falls back to a default.
    d->session = session;
    d->settings = session ? &session->settings() : nullptr;
}

// Defined here because destroying or moving the unique_ptr needs the full Impl, which the header
// only declares.
Query::~Query() = default;
Query::Query(Query &&) noexcept = default;
Query &Query::operator=(Query &&) noexcept = default;

// Keeps the rule that the first source comes once and before the joins. The returned reference is
// good only until the next add, which may move the vector's elements.
Source &Query::Impl::add(WorkArea *area, std::unique_ptr<WorkArea> view, JoinKind kind)
{
    if (kind == JoinKind::First && !sources.empty())
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("A query has one first source."));
    if (kind != JoinKind::First && sources.empty())
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("A join needs a first source."));
    Source s;
    s.area = view ? view.get() : area;
    s.owned = std::move(view);
    s.kind = kind;
    sources.push_back(std::move(s));
    return sources.back();
}

static std::unique_ptr<WorkArea> privateView(std::shared_ptr<RecordSource> source, const QString &alias,
                                             const SessionSettings *settings)
{
    if (!source)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table to query under alias %1.").arg(alias));
    // The name is taken from the source before the next line moves the pointer away.
    const QString name = alias.trimmed().isEmpty() ? source->name() : alias;
    return std::make_unique<WorkArea>(name, std::move(source), settings);
}

Query &Query::from(WorkArea &area)
{
    d->add(&area, nullptr, JoinKind::First);
    return *this;
}

Query &Query::fromRecords(WorkArea &area, std::vector<qint64> recnos)
{
    d->add(&area, nullptr, JoinKind::First).records = std::move(recnos);
    return *this;
}

Query &Query::from(std::shared_ptr<RecordSource> source, const QString &alias)
{
    d->add(nullptr, privateView(std::move(source), alias, d->settings), JoinKind::First);
    return *this;
}

Query &Query::joinSeek(WorkArea &area, const QString &tag, RowExpr key, bool outer)
{
    // Wraps the value expression so that a join by value and a join by key bytes take the same
    // path from here on.
    return joinSeekKey(
        area, tag, [key = std::move(key)](const QueryRow &r) { return encodeKey(key(r)); }, outer);
}

Query &Query::joinSeekKey(WorkArea &area, const QString &tag, RowKey key, bool outer)
{
    Source &s = d->add(&area, nullptr, JoinKind::Seek);
    s.tag = tag;
    s.key = std::move(key);
    s.outer = outer;
    return *this;
}

Query &Query::joinSeek(std::shared_ptr<RecordSource> source, const QString &alias, const QString &tag, RowExpr key,
                       bool outer)
{
    Source &s = d->add(nullptr, privateView(std::move(source), alias, d->settings), JoinKind::Seek);
    s.tag = tag;
    s.key = [key = std::move(key)](const QueryRow &r) { return encodeKey(key(r)); };
    s.outer = outer;
    return *this;
}

Query &Query::joinScan(WorkArea &area, RowCondition on, bool outer)
{
    Source &s = d->add(&area, nullptr, JoinKind::Scan);
    s.on = std::move(on);
    s.outer = outer;
    return *this;
}

Query &Query::joinScan(std::shared_ptr<RecordSource> source, const QString &alias, RowCondition on, bool outer)
{
    Source &s = d->add(nullptr, privateView(std::move(source), alias, d->settings), JoinKind::Scan);
    s.on = std::move(on);
    s.outer = outer;
    return *this;
}

Query &Query::where(RowCondition condition)
{
    d->conditions.push_back(std::move(condition));
    return *this;
}

Query &Query::whereArea(AreaCondition condition)
{
    // Area 0 is the first source. The condition is tested with the others, once all joins have a
    // row, so it runs once per combination and not once per first-source row.
    d->conditions.push_back([condition = std::move(condition)](const QueryRow &r) { return condition(r.area(0)); });
    return *this;
}

Query &Query::column(const QString &sourceField, const QString &as)
{
    Column c;
    c.ref = sourceField.trimmed();
    c.field.name = as.trimmed();
    d->columns.push_back(std::move(c));
    return *this;
}

// A plain column is an aggregate of kind None, so both kinds share one list and keep the order in
// which they were added.
Query &Query::column(const Field &field, RowExpr expr)
{
    return aggregate(Aggregate::None, field, std::move(expr));
}

Query &Query::aggregate(Aggregate kind, const Field &field, RowExpr expr)
{
    Column c;
    c.field = field;
    c.expr = std::move(expr);
    c.kind = kind;
    d->columns.push_back(std::move(c));
    return *this;
}

// Leaves the result field unfinished: only its name is set, perhaps to an empty one, and
// resolveColumns derives the rest once the source field is known.
static Query &aggregateOf(Query &q, std::vector<Column> &columns, Query::Aggregate kind, const QString &ref,
                          const QString &as)
{
    Column c;
    c.ref = ref.trimmed();
    c.field.name = as.trimmed();
    c.kind = kind;
    columns.push_back(std::move(c));
    return q;
}

Query &Query::sum(const QString &sourceField, const QString &as)
{
    return aggregateOf(*this, d->columns, Aggregate::Sum, sourceField, as);
}
Query &Query::min(const QString &sourceField, const QString &as)
{
    return aggregateOf(*this, d->columns, Aggregate::Min, sourceField, as);
}
Query &Query::max(const QString &sourceField, const QString &as)
{
    return aggregateOf(*this, d->columns, Aggregate::Max, sourceField, as);
}
Query &Query::avg(const QString &sourceField, const QString &as)
{
    return aggregateOf(*this, d->columns, Aggregate::Avg, sourceField, as);
}

Query &Query::count(const QString &as, const QString &sourceField)
{
    // Without a source field the expression stays null, and run() feeds the accumulator a true
    // value for each row. With one, the field's own values are fed in.
    if (sourceField.trimmed().isEmpty())
        return aggregate(Aggregate::Count, Field::numeric(as.trimmed(), 10), nullptr);
    return aggregateOf(*this, d->columns, Aggregate::Count, sourceField,
                       as.trimmed().isEmpty() ? QStringLiteral("cnt") : as);
}

Query &Query::groupBy(const QStringList &columns)
{
    d->groupBy = columns;
    return *this;
}

Query &Query::orderBy(const QString &column, bool descending)
{
    d->orderBy.emplace_back(column, descending);
    return *this;
}

Query &Query::having(std::function<bool(const Record &, const Schema &)> condition)
{
    d->having = std::move(condition);
    return *this;
}

bool Query::Impl::hasAggregates() const
{
    return std::any_of(columns.begin(), columns.end(), [](const Column &c) { return c.kind != Aggregate::None; });
}

// The field a source column or a derived aggregate gets in the result.
static Field resultField(const Field &source, Query::Aggregate kind, const QString &name, int decimals)
{
    // Starts from the source's definition, so plain columns, Min and Max keep its type, width and
    // decimals. The autoincrement settings are cleared, as the result holds values already given
    // out.
    Field f = source;
    f.name = name;
    f.autoincNext = 0;
    f.autoincStep = 0;
    const bool currency = source.type == 'Y';
    switch (kind) {
    case Query::Aggregate::None: return f;
    case Query::Aggregate::Min:
    case Query::Aggregate::Max: break;
    case Query::Aggregate::Count: return Field::numeric(name, 10);
    case Query::Aggregate::Sum:
        f = currency ? Field::currency(name) : Field::numeric(name, 20, source.type == 'I' ? 0 : source.decimals);
        break;
    case Query::Aggregate::Avg:
        // An average can need more places than its field: over a field with 0 decimals and a
        // setting of 2, the result gets max(0, 2) = 2.
        f = currency ? Field::currency(name) : Field::numeric(name, 20, std::max(source.decimals, decimals));
        break;
    }
    f.nullable = true; // an aggregate over no values is null
    return f;
}

// Needs the row's areas filled in, since aliases are looked up through it. Resolved columns lose
// their `ref`, so another run skips them and uses the positions found the first time.
void Query::Impl::resolveColumns(const QueryRow &row)
{
    if (columns.empty()) {
        // Every field of every source; a name an earlier source took is left out.
        QStringList taken;
        for (size_t s = 0; s < sources.size(); ++s) {
            const Schema &schema = sources[s].area->schema();
            for (int i = 0; i < schema.count(); ++i) {
                if (taken.contains(schema.at(i).name, Qt::CaseInsensitive))
                    continue;
                taken.append(schema.at(i).name);
                Column c;
                // The alias pins the column to this source. A bare name would be searched for
                // again from the first source on.
                c.ref = sources[s].area->alias() + u'.' + schema.at(i).name;
                columns.push_back(std::move(c));
            }
        }
    }
    const int decimals = settings ? settings->decimals : SessionSettings::window().decimals;
    for (Column &c : columns) {
        if (c.ref.isEmpty())
            continue;
        // Find the source and field once, then read by position.
        int source = -1;
        int field = -1;
        const qsizetype dot = c.ref.indexOf(u'.');
        if (dot > 0) {
            source = row.sourceOf(c.ref.left(dot));
            field = sources[size_t(source)].area->fieldIndex(c.ref.mid(dot + 1));
        } else {
            // Stops at the first source that has the field, so in a name clash the earlier source
            // in join order wins.
            for (size_t s = 0; s < sources.size() && field < 0; ++s) {
                field = sources[s].area->fieldIndex(c.ref);
                source = int(s);
            }
        }
        if (field < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(c.ref.toUpper()));
        const Field &def = sources[size_t(source)].area->schema().at(field);
        c.field = resultField(def, c.kind, c.field.name.isEmpty() ? def.name : c.field.name, decimals);
        // An outer join without a match gives null here, even where the source field itself
        // accepts none.
        if (sources[size_t(source)].outer)
            c.field.nullable = true;
        c.expr = [source, field](const QueryRow &r) { return r.valueAt(source, field); };
        c.source = source;
        c.sourceField = field;
        c.ref.clear();
    }
    // Grouping and ordering find columns by name, so names must be unique, ignoring case. Two
    // sources that both give a field "code" need another name for one of them.
    for (size_t i = 0; i < columns.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (columns[i].field.name.compare(columns[j].field.name, Qt::CaseInsensitive) == 0)
                throw XbaseError(XbaseError::InvalidArgument,
                                 QStringLiteral("Column %1 is named twice in a query.").arg(columns[i].field.name));
        }
    }
}

// Goes depth first: each level places its area on a row, then calls the next level for it. With 3
// rows in the first source and 2 matches for each in the second, the sink is reached up to 6
// times. The sink must take what it needs at once, because the areas move on afterwards.
void Query::Impl::walk(size_t level, QueryRow &row, const std::function<void(const QueryRow &)> &sink)
{
    if (level == sources.size()) {
        // The conditions come after all joins, so they also see the nulls of an outer join and can
        // reject such a row.
        for (const RowCondition &c : conditions) {
            if (!c(row))
                return;
        }
        sink(row);
        return;
    }
    Source &s = sources[level];
    WorkArea &area = *s.area;
    // Records a match at this level only. If a later join or a condition drops the combination,
    // the row still counts as matched and no null row is made for it.
    bool any = false;
    const auto visit = [&](qint64 recno) {
        area.go(recno);
        row.m_matched[level] = true;
        any = true;
        walk(level + 1, row, sink);
    };
    // Chosen records are reached by number and not by goTop and skip, so the deletion mark is
    // tested here. The list's order is kept, and a number listed twice is visited twice.
    if (s.records) {
        for (const qint64 recno : *s.records) {
            if (area.deletedHidden() && area.source().isDeleted(recno))
                continue;
            visit(recno);
        }
        return;
    }
    switch (s.kind) {
    case JoinKind::First:
    case JoinKind::Scan:
        for (area.goTop(); !area.eof(); area.skip()) {
            const qint64 recno = area.recno();
            row.m_matched[level] = true;
            if (s.kind == JoinKind::Scan && !s.on(row))
                continue;
            visit(recno);
        }
        break;
    case JoinKind::Seek: {
        // The tag is looked up only when a row gets this far, so a missing tag raises no error
        // while the earlier sources give no rows.
        Order *order = area.source().tag(s.tag);
        if (!order)
            throw XbaseError(XbaseError::TagNotFound,
                             QStringLiteral("Index tag %1 is not found (%2).").arg(s.tag, area.alias()));
        // The key is computed anew for each combination of the earlier sources, whose areas
        // already stand on their rows.
        const QByteArray key = withoutTrailingBlanks(s.key(row));
        bool found = false;
        // Walks the run of entries that begin with the key and skips the longer ones: for "12" it
        // passes "12  " and "123 " but visits only the first. A key of blanks alone becomes empty,
        // so each entry begins with it and exactKey lets through only the all-blank ones.
        for (OrderPosition p = order->seek(key, &found); !p.atEnd() && p.key.startsWith(key); p = order->next(p)) {
            if (!exactKey(p.key, key))
                continue;
            if (area.deletedHidden() && area.source().isDeleted(p.recno))
                continue;
            visit(p.recno);
        }
        break;
    }
    }
    // Goes on once with this source marked as unmatched, so that its fields read as null. The mark
    // is set back afterwards, ready for the next row of the earlier sources.
    if (!any && s.outer) {
        row.m_matched[level] = false;
        walk(level + 1, row, sink);
        row.m_matched[level] = true;
    }
}

// Fills `schema`, which must arrive empty: column positions are used as schema positions and the
// other way round.
std::vector<Record> Query::Impl::run(Schema *schema)
{
    if (sources.empty())
        throw XbaseError(XbaseError::InvalidArgument, QStringLiteral("A query needs a source."));

    // Borrowed areas are walked in physical order without their filter, and put back afterwards.
    struct Borrowed {
        WorkArea *area;
        WorkArea::State state;
        bool deletedHidden;
    };
    std::vector<Borrowed> borrowed;
    // Puts the areas back on every way out, exceptions included. It goes backwards because an area
    // used as two sources is saved twice, the second time already changed; the first saved state
    // has to be restored last.
    struct Restore {
        std::vector<Borrowed> &list;
        ~Restore()
        {
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                it->area->restoreState(it->state);
                it->area->setDeletedHidden(it->deletedHidden);
            }
        }
    } restore{borrowed};
    const bool hideDeleted = settings ? settings->deletedHidden : true;
    for (Source &s : sources) {
        // A private view belongs to the query alone, so there is no caller's state to save.
        if (s.owned)
            continue;
        // Saved before the first change, so an exception in the lines below still finds the old
        // state in the list.
        borrowed.push_back({s.area, s.area->saveState(), s.area->deletedHidden()});
        s.area->setOrder(QString());
        s.area->clearFilter();
        s.area->setDeletedHidden(hideDeleted);
    }
    std::optional<SelectGuard> selection;
    // Selects the first area only if this session really holds it under that number. A private
    // view, or an area of another session, leaves the selection alone.
    if (session && !sources.front().owned && session->areaAt(sources.front().area->number()) == sources.front().area) {
        selection.emplace(*session);
        session->select(sources.front().area->number());
    }

    QueryRow row;
    // Filled in the order of the sources, with each one marked as matched until an outer join says
    // otherwise.
    for (const Source &s : sources) {
        row.m_areas.push_back(s.area);
        row.m_matched.push_back(true);
    }
    resolveColumns(row);
    for (const Column &c : columns)
        schema->append(c.field);

    int groupColumns = 0;
    std::vector<int> groupIndex;
    // Group names are checked against the output columns before the walk starts, so a wrong name
    // fails before a row is read.
    for (const QString &name : groupBy) {
        const int i = schema->indexOf(name);
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("GROUP BY column %1 is not in the result.").arg(name));
        groupIndex.push_back(i);
        ++groupColumns;
    }

    std::vector<Record> rows;
    // Without aggregates or groups each combination becomes a row at once. The expressions are
    // called unchecked here, as COUNT(*), which has none, counts as an aggregate and takes another
    // branch.
    if (!hasAggregates() && groupColumns == 0) {
        walk(0, row, [&](const QueryRow &r) {
            Record out;
            out.reserve(int(columns.size()));
            for (const Column &c : columns)
                out.append(c.expr(r));
            rows.push_back(std::move(out));
        });
    } else if (groupColumns == 0) {
        // No groups: one accumulator for every row, and one result row, also over no rows.
        GroupAccumulator all(columns.size());
        // A field of a cursor is read where it lies: totals over a million rows copy no value.
        std::vector<const Cursor *> cursors(columns.size(), nullptr);
        for (size_t i = 0; i < columns.size(); ++i) {
            // The cast gives null for a source that is not a Cursor, and its columns are then read
            // through their expression.
            if (columns[i].source >= 0)
                cursors[i] = dynamic_cast<const Cursor *>(&sources[size_t(columns[i].source)].area->source());
        }
        walk(0, row, [&](const QueryRow &r) {
            for (size_t i = 0; i < columns.size(); ++i) {
                const Column &c = columns[i];
                // The direct read is only for a source that stands on a row. An unmatched outer
                // source goes through the expression, which gives the null.
                if (cursors[i] && r.matched(c.source) && !r.area(c.source).eof()) {
                    all.add(i, c.kind, cursors[i]->valueRef(r.area(c.source).recno(), c.sourceField));
                    continue;
                }
                all.add(i, c.kind, c.expr ? c.expr(r) : Value(true)); // COUNT(*): every row counts
            }
        });
        // Built outside the walk, so the row exists even when the sink was never called.
        Record out;
        for (size_t i = 0; i < columns.size(); ++i)
            out.append(all.result(i, columns[i].kind, columns[i].field));
        rows.push_back(std::move(out));
    } else {
        // One accumulator per group, groups in key order (the order a grouped result comes in).
        std::map<QByteArray, GroupAccumulator> groups;
        walk(0, row, [&](const QueryRow &r) {
            // The whole output row is computed first because the group key is taken from it, so a
            // query can also group by a computed column.
            Record values;
            values.reserve(int(columns.size()));
            for (const Column &c : columns)
                values.append(c.expr ? c.expr(r) : Value(true)); // COUNT(*): every row counts
            QByteArray key;
            for (int i : groupIndex)
                key.append(groupKeyOf(values.at(i)));
            // Finds the group or creates it with one slot per column; a group already there keeps
            // its totals.
            auto it = groups.try_emplace(key, columns.size()).first;
            for (size_t i = 0; i < columns.size(); ++i)
                it->second.add(i, columns[i].kind, values.at(int(i)));
        });
        if (groups.empty() && groupColumns == 0)
            groups.try_emplace(QByteArray(), columns.size());
        for (auto &[key, group] : groups) {
            Record out;
            for (size_t i = 0; i < columns.size(); ++i)
                out.append(group.result(i, columns[i].kind, columns[i].field));
            rows.push_back(std::move(out));
        }
    }

    // Sees finished rows, so it can test totals, and runs before the sort so that dropped rows are
    // not sorted.
    if (having)
        std::erase_if(rows, [&](const Record &r) { return !having(r, *schema); });

    if (!orderBy.empty()) {
        std::vector<std::pair<int, bool>> keys;
        for (const auto &[name, descending] : orderBy) {
            const int i = schema->indexOf(name);
            if (i < 0)
                throw XbaseError(XbaseError::FieldNotFound,
                                 QStringLiteral("ORDER BY column %1 is not in the result.").arg(name));
            keys.emplace_back(i, descending);
        }
        std::vector<std::pair<QByteArray, Record>> keyed;
        keyed.reserve(rows.size());
        for (Record &r : rows)
            keyed.emplace_back(QByteArray(), std::move(r));
        // Each sort key is encoded once per row, not again in each comparison.
        std::vector<std::vector<QByteArray>> parts(keyed.size());
        for (size_t n = 0; n < keyed.size(); ++n) {
            for (const auto &[i, descending] : keys)
                parts[n].push_back(encodeKey(keyed[n].second.at(i)));
        }
        std::vector<size_t> index(keyed.size());
        for (size_t n = 0; n < index.size(); ++n)
            index[n] = n;
        // Sorts row numbers, so no record moves during the sort. The first key that differs
        // decides, with its sign turned for a descending one: by city, then total descending, two
        // rows of one city are settled by total, and the larger comes first.
        std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const int c = parts[a][k].compare(parts[b][k]);
                if (c != 0)
                    return keys[k].second ? c > 0 : c < 0;
            }
            return false;
        });
        // The old rows were moved from when `keyed` was filled, so they are dropped before the
        // records come back in sorted order.
        rows.clear();
        for (size_t n : index)
            rows.push_back(std::move(keyed[n].second));
    }
    return rows;
}

std::shared_ptr<Cursor> Query::into(const QString &name)
{
    Schema schema;
    // All rows are in memory, and the borrowed areas back in their old state, before the new
    // cursor is made.
    const std::vector<Record> rows = d->run(&schema);
    auto cursor = Cursor::create(name.trimmed(), schema);
    for (const Record &r : rows)
        cursor->append(r);
    return cursor;
}

WorkArea &Query::into(DataSession &session, const QString &alias)
{
    // The inner into() finishes the whole query first, so the alias changes hands only after the
    // last source row is read. If the query throws, openCursor is not reached.
    return session.openCursor(into(alias), alias);
}

} // namespace remit
