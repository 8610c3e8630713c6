// The lookup cursors built from the reference tables.

#include "core/lookups/lookup_cursors.h"

#include "core/app/config.h"
#include "core/lookups/lookup_cursors_fill.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/xbase_error.h"

#include <QHash>

namespace remit {

namespace {

using namespace lookup;

// With text and number below, shortens the cursor layouts. Names go through fromLatin1, so they
// must be plain Latin-1 literals.
Field key(const char *name)
{
    return Field::integer(QString::fromLatin1(name));
}
Field text(const char *name, int width)
{
    return Field::character(QString::fromLatin1(name), width);
}
Field number(const char *name, int width, int decimals = 0)
{
    return Field::numeric(QString::fromLatin1(name), width, decimals);
}

// The rows of a reference table: the caller's open copy when there is one (its pointer stays where
// it is), else the table opened shared for the read and closed again.
std::vector<Record> readTable(const TableAccess &access, const QString &table, Schema *schema,
                              const std::function<bool(const RecordSource &, const Record &)> &keep = {})
{
    // The table may close when this object goes out of scope, so the layout is copied out for the
    // caller and the rows are returned as records of their own. Callers need both to read fields
    // by name afterwards.
    LookupTable source(access, table);
    *schema = source.source().schema();
    const RecordSource &src = source.source();
    // Without a filter an empty function is handed on. Wrapping an empty keep in the lambda would
    // throw bad_function_call on the first row.
    return liveRows(src,
                    keep ? std::function<bool(const Record &)>([&](const Record &r) { return keep(src, r); })
                         : std::function<bool(const Record &)>());
}

// Reads a named field of a table row, given the table's layout.
struct Row {
    // Both members are references: the schema filled by readTable and the record must outlive the
    // Row, which is why the builders make a new one inside each loop pass.
    const Schema &schema;
    const Record &values;
    Value operator[](const char *name) const
    {
        // A misspelt or absent field stops the build with an error instead of indexing at -1. The
        // message shows the name in upper case, so v01__03 is reported as V01__03.
        const int i = schema.indexOf(QString::fromLatin1(name));
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(QString::fromLatin1(name).toUpper()));
        return values.at(i);
    }
};

// Gives the numeric uo_kod of an organisation from its textual number; a null number becomes 0.
Value asNumber(const Value &taxpayer)
{
    return Value(taxpayer.isNull() ? 0.0 : leadingNumber(taxpayer.text()), 0);
}

// A cursor of the window by its name, with its rows keyed by uo_id (the first row of each id).
struct KeyedCursor {
    // Points into the session's open cursor and owns nothing, so that cursor must stay open as
    // long as this object is used. The rows in byId are a snapshot taken at construction; later
    // changes to the cursor are not seen.
    const RecordSource *source = nullptr;
    QHash<qint64, Record> byId;

    KeyedCursor(const TableAccess &access, const QString &name)
    {
        source = &access.session.area(name).source();
        const int id = source->schema().indexOf(QStringLiteral("uo_id"));
        if (id < 0)
            throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable 'UO_ID' is not found."));
        for (const Record &r : liveRows(*source)) {
            // Ids are cut to whole numbers here and in find alike, so both sides agree on the key.
            // If two live rows carry id 5, the earlier one is kept and the later one ignored.
            const qint64 k = qint64(r.at(id).number());
            if (!byId.contains(k))
                byId.insert(k, r);
        }
    }
    // The pointer leads into byId and is valid while this object lives and the hash is unchanged;
    // nullptr means that no live row has the id.
    const Record *find(const Value &id) const
    {
        const auto it = byId.constFind(qint64(id.number()));
        return it == byId.cend() ? nullptr : &*it;
    }
    Value value(const Record &row, const char *name) const { return field(*source, row, QString::fromLatin1(name)); }
    bool has(const char *name) const { return source->schema().contains(QString::fromLatin1(name)); }
};

// Column set shared by the full accounts cursor and the one narrowed to a currency. reload_v08_
// reads ListSch by these very names, so a column added here must also be supplied by reload_v08.
Schema accountsLayout(bool withOwnerKind)
{
    Schema s{key("uo_id"),         key("v08__02"),      text("uo_kod", 28),  key("v08__04"),
             key("v08__05"),       text("v08__11", 9),  text("name", 100),   number("v08__13", 3),
             text("v08__14", 100), text("v08__15", 11), text("v08__16", 100)};
    // The two extra columns go in before v08__99, which stays last in either form: 14 columns with
    // them, 12 without.
    if (withOwnerKind) {
        s.append(number("v08__17", 1));
        s.append(text("v08__18", 12));
    }
    s.append(number("v08__99", 1));
    return s;
}

} // namespace

// Shows the pattern of the table builders: read the rows, rename table fields to the common uo_id,
// uo_kod and name, sort where needed, fill the cursor. The name shown for a postal code is
// v01__06, the field in which add_index stores the locality.
void reload_v01(const TableAccess &access, const QString &cursor)
{
    Schema s;
    const std::vector<Record> rows = readTable(access, QStringLiteral("v01"), &s);
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v01__01"]},
                       {"uo_kod", r["v01__02"]},
                       {"name", r["v01__06"]},
                       {"v01__03", r["v01__03"]},
                       {"v01__04", r["v01__04"]},
                       {"v01__05", r["v01__05"]},
                       {"v01__99", r["v01__99"]}});
    }
    sortByText(out, QStringLiteral("uo_kod"));
    fillCursor(access.session, cursor,
               {key("uo_id"), text("uo_kod", 9), text("name", 100), key("v01__03"), text("v01__04", 100),
                text("v01__05", 100), number("v01__99", 1)},
               out);
}

// v03__05 is delivered twice, as uo_kod and as bic. reload_v08 relies on both names when it copies
// bank data into v08__15 and v08__18.
void reload_v03(const TableAccess &access, const QString &cursor)
{
    Schema s;
    const std::vector<Record> rows = readTable(access, QStringLiteral("v03"), &s);
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v03__01"]},
                       {"uo_kod", r["v03__05"]},
                       {"name", r["v03__03"]},
                       {"mfo", r["v03__02"]},
                       {"bic", r["v03__05"]},
                       {"v03__99", r["v03__99"]}});
    }
    sortByText(out, QStringLiteral("bic"));
    fillCursor(
        access.session, cursor,
        {key("uo_id"), text("uo_kod", 11), text("name", 100), text("mfo", 9), text("bic", 12), number("v03__99", 1)},
        out);
}

void reload_v04(const TableAccess &access, const QString &cursor)
{
    Schema s;
    const std::vector<Record> rows = readTable(access, QStringLiteral("v04"), &s);
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v04__01"]},
                       {"uo_kod", r["v04__02"]},
                       {"v04__03", r["v04__03"]},
                       {"v04__05", r["v04__05"]},
                       {"name", r["v04__04"]},
                       {"v04__14", r["v04__14"]},
                       {"v04__15", r["v04__15"]},
                       {"v04__99", r["v04__99"]}});
    }
    // The code is a numeric column here, so it is sorted by value: 51 comes before 398, whereas a
    // text sort would put it after.
    sortByNumber(out, QStringLiteral("uo_kod"));
    fillCursor(access.session, cursor,
               {key("uo_id"), number("uo_kod", 3), text("v04__03", 3), number("v04__05", 1), text("name", 100),
                number("v04__14", 10, 2), number("v04__15", 10, 2), number("v04__99", 1)},
               out);
}

// Keeps the taxpayer number in two forms: uo_kod as a number and v07__02 as stored. reload_v08
// prefers the stored form when its owners cursor has that column.
void reload_v07(const TableAccess &access, const QString &cursor, double limit)
{
    Schema s;
    const std::vector<Record> rows =
        readTable(access, QStringLiteral("v07"), &s, [limit](const RecordSource &src, const Record &r) {
            // The limit is inclusive: with limit 0 a row whose v07__99 is 1 is left out, with the
            // default 999 it is kept.
            return field(src, r, QStringLiteral("v07__99")).number() <= limit;
        });
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v07__01"]},
                       {"uo_kod", asNumber(r["v07__02"])},
                       {"name", r["v07__03"]},
                       {"v07__02", r["v07__02"]},
                       {"v07__04", r["v07__04"]},
                       {"v07__05", r["v07__05"]},
                       {"v07__99", r["v07__99"]}});
    }
    sortByText(out, QStringLiteral("v07__02"));
    fillCursor(access.session, cursor,
               {key("uo_id"), number("uo_kod", 9), text("name", 100), text("v07__02", 9), number("v07__04", 1),
                key("v07__05"), number("v07__99", 1)},
               out);
}

// Joins each live account to its owner, currency and bank in memory. ListUnn, ListVal and ListBank
// must therefore be filled beforehand; they are indexed once by uo_id, so an account costs three
// hash lookups instead of three scans.
void reload_v08(const TableAccess &access, const QString &cursor)
{
    const KeyedCursor owners(access, QStringLiteral("ListUnn"));
    const KeyedCursor currencies(access, QStringLiteral("ListVal"));
    const KeyedCursor banks(access, QStringLiteral("ListBank"));
    Schema s;
    const std::vector<Record> rows =
        readTable(access, QStringLiteral("v08"), &s, [](const RecordSource &src, const Record &r) {
            return field(src, r, QStringLiteral("v08__99")).number() == 0;
        });
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        const Record *owner = owners.find(r["v08__02"]);
        const Record *currency = currencies.find(r["v08__04"]);
        const Record *bank = banks.find(r["v08__05"]);
        // One missing partner is enough to drop the account. An owner kept out of ListUnn by the
        // limit of reload_v07 thus hides its accounts as well.
        if (!owner || !currency || !bank)
            continue;
        // The taxpayer number as the organisation's row spells it; its numeric form would lose
        // leading letters and zeros.
        Value taxpayer = owners.has("v07__02")
            ? Value(owners.value(*owner, "v07__02").text().trimmed())
            : Value(QString::number(qint64(owners.value(*owner, "uo_kod").number())));
        out.push_back({{"uo_id", r["v08__01"]},
                       {"v08__02", r["v08__02"]},
                       {"uo_kod", r["v08__03"]},
                       {"v08__04", r["v08__04"]},
                       {"v08__05", r["v08__05"]},
                       {"v08__11", taxpayer},
                       {"name", owners.value(*owner, "name")},
                       {"v08__13", currencies.value(*currency, "uo_kod")},
                       {"v08__14", currencies.value(*currency, "name")},
                       {"v08__15", banks.value(*bank, "uo_kod")},
                       {"v08__16", banks.value(*bank, "name")},
                       {"v08__17", owners.value(*owner, "v07__04")},
                       {"v08__18", banks.value(*bank, "bic")},
                       {"v08__99", r["v08__99"]}});
    }
    sortByText(out, QStringLiteral("uo_kod"));
    fillCursor(access.session, cursor, accountsLayout(true), out);
}

// Narrows ListSch without reading v08 again, so ListSch has to be rebuilt first if accounts have
// changed, and ListVal must stand on the wanted currency.
void reload_v08_(const TableAccess &access, const QString &cursor)
{
    const RecordSource &accounts = access.session.area(QStringLiteral("ListSch")).source();
    // Taken once before the scan, because the current row of ListVal decides the whole result.
    // With that row's uo_id at 3, just the accounts whose v08__04 is 3 are copied.
    const Value currency = access.session.area(QStringLiteral("ListVal")).value(QStringLiteral("uo_id"));
    const Schema layout = accountsLayout(false);
    std::vector<Values> out;
    for (const Record &row : liveRows(accounts)) {
        if (field(accounts, row, QStringLiteral("v08__04")).number() != currency.number())
            continue;
        Values values;
        // Copies by field name, which works because this shorter layout is a subset of the one
        // reload_v08 builds ListSch with.
        for (const Field &f : layout)
            values.append({f.name, field(accounts, row, f.name)});
        out.push_back(values);
    }
    // No sort is needed: rows are copied in the order of ListSch, which reload_v08 has already
    // sorted by account number.
    fillCursor(access.session, cursor, layout, out);
}

// Keeps rows whose v09__99 is 0 and reduces them to three columns. There is no sort step, so the
// rows stay as readTable returned them.
void reload_v09(const TableAccess &access, const QString &cursor)
{
    Schema s;
    const std::vector<Record> rows =
        readTable(access, QStringLiteral("v09"), &s, [](const RecordSource &src, const Record &r) {
            return field(src, r, QStringLiteral("v09__99")).number() == 0;
        });
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v09__01"]}, {"uo_kod", r["v09__02"]}, {"name", r["v09__05"]}});
    }
    fillCursor(access.session, cursor, {key("uo_id"), number("uo_kod", 5), text("name", 40)}, out);
}

// Same steps as reload_v09, on v13: the filter is v13__99 equal to 0, and the name comes from
// v13__03.
void reload_v13(const TableAccess &access, const QString &cursor)
{
    Schema s;
    const std::vector<Record> rows =
        readTable(access, QStringLiteral("v13"), &s, [](const RecordSource &src, const Record &r) {
            return field(src, r, QStringLiteral("v13__99")).number() == 0;
        });
    std::vector<Values> out;
    for (const Record &values : rows) {
        const Row r{s, values};
        out.push_back({{"uo_id", r["v13__01"]}, {"uo_kod", r["v13__02"]}, {"name", r["v13__03"]}});
    }
    fillCursor(access.session, cursor, {key("uo_id"), number("uo_kod", 5), text("name", 40)}, out);
}

} // namespace remit
