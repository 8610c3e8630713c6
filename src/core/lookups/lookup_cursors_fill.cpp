/*
 * Reads live rows out of a record source, sorts row lists by a named column and loads them into a
 * session cursor. Reading gives records indexed by field position, while sorting and filling take
 * lists of column-name and value pairs. The sorts rearrange the given list in place and fillCursor
 * appends in list order, so a sort has to come before the fill.
 */
#include "core/lookups/lookup_cursors_fill.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>

namespace remit::lookup {

std::vector<Record> liveRows(const RecordSource &source, const std::function<bool(const Record &)> &keep)
{
    std::vector<Record> rows;
    const qint64 count = source.recordCount();
    for (qint64 r = 1; r <= count; ++r) {
        if (source.isDeleted(r))
            continue;
        Record row = source.read(r);
        if (!keep || keep(row))
            rows.push_back(std::move(row));
    }
    return rows;
}

Value field(const RecordSource &source, const Record &row, const QString &name)
{
    const int i = source.schema().indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return row.at(i);
}

void fillCursor(DataSession &session, const QString &name, const Schema &layout, const std::vector<Values> &rows)
{
    WorkArea *area = session.find(name);
    // An area of this name whose source is not a Cursor is handled like a missing one and goes to
    // createCursor.
    auto *cursor = area ? dynamic_cast<Cursor *>(&area->source()) : nullptr;
    if (cursor) {
        cursor->zap();
        session.select(area->number());
    } else {
        area = &session.createCursor(name, layout, true);
    }
    RecordSource &target = area->source();
    // The target's own schema is used, not `layout`, because a reused cursor may have other
    // columns.
    const Schema &schema = target.schema();
    Record blank;
    for (const Field &f : schema)
        blank << blankOf(f);
    for (const Values &values : rows) {
        Record row = blank;
        for (const auto &[column, value] : values) {
            const int i = schema.indexOf(column);
            // A null for a field that takes none becomes that field's blank. If a row names a
            // column twice, the later value stays.
            if (i >= 0)
                row[i] =
                    value.isNull() && !schema.at(i).nullable ? blankOf(schema.at(i)) : fitToField(schema.at(i), value);
        }
        target.append(row);
    }
    area->goTop();
}

namespace {

Value valueOf(const Values &row, const QString &column)
{
    for (const auto &[name, value] : row) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

void sortByText(std::vector<Values> &rows, const QString &column)
{
    // Text orders by its code-page bytes, as the platform's ORDER BY did.
    std::vector<std::pair<QByteArray, Values>> keyed;
    keyed.reserve(rows.size());
    for (Values &row : rows) {
        const Value v = valueOf(row, column);
        // The key is built once per row, before the row is moved out. A null sorts as empty text.
        keyed.emplace_back(encodeKey(v.isNull() ? Value(QString()) : Value(v.text())), std::move(row));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    rows.clear();
    for (auto &k : keyed)
        rows.push_back(std::move(k.second));
}

void sortByNumber(std::vector<Values> &rows, const QString &column)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const Values &a, const Values &b) {
        return valueOf(a, column).number() < valueOf(b, column).number();
    });
}

} // namespace remit::lookup
