// The lookup cursors of the coded lists of v11.

#include "core/lookups/lookup_cursors.h"

#include "core/lookups/lookup_cursors_fill.h"

#include <QRegularExpression>

#include <memory>
#include <optional>

namespace remit {

namespace {

using namespace lookup;

enum class Kind {
    Plain,    // uo_id, uo_kod, name
    WithCode, // and v11__04, the character code
    Payment,  // uo_kod is the five-character code v11__04
    Fixed,    // rows of its own; v11 is not read
};

struct CodedCursor {
    const char *name;
    int list; // 0 for the fixed cursors
    Kind kind;
    bool byCode = false;
};

// In the order they are built.
const CodedCursor kCursors[] = {
    {"ListPrv", 0, Kind::Fixed},         {"ListStreet", 59, Kind::WithCode}, {"ListStr", 2259, Kind::Plain},
    {"ListPunkt", 0, Kind::Fixed},       {"ListOpl", 58, Kind::Plain},       {"ListSostSp", 54, Kind::Plain},
    {"ListSostPer", 55, Kind::Plain},    {"ListSostDoc", 56, Kind::Plain},   {"ListSex", 3, Kind::Plain},
    {"ListCountry", 53, Kind::WithCode}, {"ListNapr", 51, Kind::Plain},      {"ListKateg", 52, Kind::Plain, true},
    {"ListPlat", 61, Kind::Payment},     {"ListUved", 57, Kind::Plain},      {"ListRod", 1, Kind::Plain},
    {"ListTypeVal", 2, Kind::Plain},     {"ListSostUnn", 4, Kind::Plain},
};

Schema layoutOf(Kind kind)
{
    Schema s{Field::integer(QStringLiteral("uo_id")),
             kind == Kind::Payment ? Field::character(QStringLiteral("uo_kod"), 5)
                                   : Field::integer(QStringLiteral("uo_kod")),
             Field::character(QStringLiteral("name"), 100)};
    if (kind == Kind::WithCode)
        s.append(Field::character(QStringLiteral("v11__04"), 10));
    return s;
}

std::vector<Values> fixedRows(const QString &name)
{
    if (name == u"ListPrv")
        return {{{"uo_id", Value(1)}, {"uo_kod", Value(1)}, {"name", Value(QStringLiteral("подтвержденные"))}},
                {{"uo_id", Value(2)}, {"uo_kod", Value(2)}, {"name", Value(QStringLiteral("неподтвержденные"))}}};
    // The locality picker takes free text; its cursor holds one empty row.
    return {{{"uo_id", Value(0)}, {"uo_kod", Value(0)}, {"name", Value(QString())}}};
}

} // namespace

void reload_v11(const TableAccess &access, const QString &names)
{
    // Whole words only: ListStr is not a part of ListStreet.
    const QStringList wanted = names.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::unique_ptr<LookupTable> v11;
    std::vector<Record> elements;
    int listColumn = -1, code = -1, value = -1, charCode = -1;
    for (const CodedCursor &c : kCursors) {
        const QString name = QString::fromLatin1(c.name);
        if (!wanted.contains(name))
            continue;
        if (c.kind == Kind::Fixed) {
            fillCursor(access.session, name, layoutOf(c.kind), fixedRows(name));
            continue;
        }
        if (!v11) {
            v11 = std::make_unique<LookupTable>(access, QStringLiteral("v11"));
            listColumn = v11->field(QStringLiteral("v11__01"));
            code = v11->field(QStringLiteral("v11__02"));
            value = v11->field(QStringLiteral("v11__03"));
            charCode = v11->field(QStringLiteral("v11__04"));
            elements = liveRows(v11->source());
        }
        std::vector<Values> rows;
        for (const Record &e : elements) {
            // Header rows carry list number 0 and never match a list.
            if (e.at(listColumn).number() != c.list)
                continue;
            Values row{{QStringLiteral("uo_id"), e.at(code)}, {QStringLiteral("name"), e.at(value)}};
            row.append({QStringLiteral("uo_kod"), c.kind == Kind::Payment ? e.at(charCode) : e.at(code)});
            if (c.kind == Kind::WithCode)
                row.append({QStringLiteral("v11__04"), e.at(charCode)});
            rows.push_back(row);
        }
        if (c.byCode)
            sortByNumber(rows, QStringLiteral("uo_id"));
        fillCursor(access.session, name, layoutOf(c.kind), rows);
    }
    // v11 closes when the last cursor is built; the last cursor built stays selected.
    const int selected = access.session.selectedNumber();
    v11.reset();
    access.session.select(selected);
}

} // namespace remit
