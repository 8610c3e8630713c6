/*
 * Decides which postal-code id an address should carry. The address texts are normalised first;
 * for the home country an open street directory may then settle the answer. If it does not, the
 * locality is compared with the postal-code table, which ends in the given id or 0. PostalCodes
 * looks up the field positions once, and the searches of both steps share them.
 */
#include "core/lookups/postal_code_check.h"

#include "core/money/format_helpers.h"

#include <optional>

namespace remit {

namespace {

constexpr int HomeCountry = 112;

// Only the address side goes through this. Table fields are compared as stored, apart from
// trimming or cutting.
QString comparable(const QString &text)
{
    return StrCorrRus(text).toUpper().trimmed();
}

// The first five characters of a region or district, blank-padded, occur in the region text. A
// null field never matches.
bool headOccursIn(const Value &field, const QString &regionText)
{
    if (field.isNull())
        return false;
    // The field is cut or padded to exactly five characters: БРЕСТСКАЯ is searched for as БРЕСТ,
    // while a three-letter field also needs two blanks after it in the region text.
    return regionText.contains(field.text().leftJustified(5, u' ', true));
}

struct PostalCodes {
    explicit PostalCodes(const TableAccess &access)
        : table(access, QStringLiteral("v01")), id(table.field(QStringLiteral("v01__01"))),
          code(table.field(QStringLiteral("v01__02"))), country(table.field(QStringLiteral("v01__03"))),
          district(table.field(QStringLiteral("v01__05"))), locality(table.field(QStringLiteral("v01__06"))),
          live(table.field(QStringLiteral("v01__99")))
    {}
    // Zero in v01__99 marks a row in use; other rows are ignored in the searches, besides those
    // marked deleted.
    bool isLive(const Record &r) const { return r[live].number() == 0; }
    qint64 idOf(qint64 row) const { return qint64(table.read(row)[id].number()); }

    // Must stay declared before the indexes: members are initialised in declaration order, and
    // each index is read from the opened table.
    LookupTable table;
    int id, code, country, district, locality, live;
};

// Step 2: the street directory. Returns the result when a directory row decides it, or nothing
// when the checks go on (with 0 as the result so far when the directory knows no such address).
std::optional<qint64> checkStreetDirectory(PostalCodes &v01, WorkArea &v32, int countryCode, const QString &locality,
                                           const QString &region, const QString &street, qint64 givenId, bool *noMatch)
{
    const qint64 given = v01.table.find([&](const Record &r) {
        return v01.isLive(r) && r[v01.id].number() == double(givenId) && r[v01.country].number() == countryCode;
    });
    // Without a live row for the given id in this country the directory is not consulted, and
    // `noMatch` stays false, so the result so far remains the given id.
    if (given == 0)
        return std::nullopt;
    const QString givenCode = v01.table.read(given)[v01.code].text().trimmed();
    // A code ending in 000 stands for a whole city: the directory's code must share its head.
    const QString prefix = givenCode.endsWith(QStringLiteral("000")) ? givenCode.left(3) : QString();

    RecordSource &dir = v32.source();
    const Schema &s = dir.schema();
    const int zip = s.indexOf(QStringLiteral("v32__01")), reg = s.indexOf(QStringLiteral("v32__02")),
              dist = s.indexOf(QStringLiteral("v32__03")), type = s.indexOf(QStringLiteral("v32__04")),
              city = s.indexOf(QStringLiteral("v32__05")), str = s.indexOf(QStringLiteral("v32__07"));
    struct Pass {
        bool street;
        int area;
        bool notTown;
    };
    // The first two passes require the street, by region and then by district. The last two drop
    // the street, leave out rows whose type starts with ГОРОД, and try the district before the
    // region. Each pass reads the whole directory before the next, so a street match wins over an
    // earlier row without one.
    const Pass passes[4] = {{true, reg, false}, {true, dist, false}, {false, dist, true}, {false, reg, true}};
    const bool hideDeleted = v32.deletedHidden();
    for (const Pass &pass : passes) {
        for (qint64 r = 1; r <= dir.recordCount(); ++r) {
            if (hideDeleted && dir.isDeleted(r))
                continue;
            const Record row = dir.read(r);
            if (pass.street && !sameText(row[str], street))
                continue;
            if (!sameText(row[city], locality) || !headOccursIn(row[pass.area], region))
                continue;
            if (pass.notTown && row[type].text().trimmed().startsWith(QStringLiteral("ГОРОД")))
                continue;
            const QString dirCode = row[zip].text().trimmed();
            // For a given code 210000 the directory code must start with 210. Otherwise the prefix
            // is empty and any code passes.
            if (!dirCode.startsWith(prefix))
                continue;
            const qint64 match = v01.table.find([&](const Record &p) {
                return v01.isLive(p) && p[v01.country].number() == countryCode && sameText(p[v01.code], dirCode);
            });
            // The first directory row to get this far ends the search. If its code has no live row
            // for the country, the given id is kept.
            return match ? v01.idOf(match) : givenId;
        }
    }
    *noMatch = true;
    // The flag separates this exhausted search from the early return, which also gives nothing.
    return std::nullopt;
}

} // namespace

qint64 check_np(const TableAccess &access, int countryCode, const QString &locality, const QString &region,
                const QString &street, qint64 postalCodeId)
{
    QString regionText = region;
    // Only the part after the last comma is kept, so of a region and district written together the
    // district remains.
    const qsizetype comma = regionText.lastIndexOf(u',');
    if (comma >= 0)
        regionText = regionText.mid(comma + 1);
    const QString loc = comparable(locality), reg = comparable(regionText), str = comparable(street);

    PostalCodes v01(access);
    if (countryCode == HomeCountry) {
        qint64 result = postalCodeId;
        if (WorkArea *v32 = access.session.find(QStringLiteral("v32"))) {
            bool noMatch = false;
            if (const auto decided =
                    checkStreetDirectory(v01, *v32, countryCode, loc, reg, str, postalCodeId, &noMatch))
                return *decided;
            if (noMatch)
                result = 0;
        }
        // Such a street text ends the check with the directory's outcome, the given id or 0, and
        // skips the locality comparison.
        if (str.contains(QStringLiteral("ВОСТРЕБОВАНИЯ"), Qt::CaseInsensitive))
            return result;
    }

    // The locality check, for every country, starts again from the code given.
    const qint64 own =
        v01.table.find([&](const Record &r) { return v01.isLive(r) && r[v01.id].number() == double(postalCodeId); });
    if (own && sameText(v01.table.read(own)[v01.locality], loc))
        return postalCodeId;
    // A row found here means the locality is known under another code, so the given one is
    // refused. A locality found nowhere keeps the given id, as there is nothing to correct it
    // from. With no region text the locality alone is enough; otherwise the row needs a filled
    // district that fits.
    const qint64 elsewhere = v01.table.find([&](const Record &r) {
        if (!v01.isLive(r) || !sameText(r[v01.locality], loc))
            return false;
        if (reg.isEmpty())
            return true;
        return !r[v01.district].text().trimmed().isEmpty() && headOccursIn(r[v01.district], reg);
    });
    return elsewhere ? 0 : postalCodeId;
}

} // namespace remit
