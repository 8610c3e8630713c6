/*
 * Resolves a currency given as a numeric or letter code to one row of v04 and hands out its
 * nominal, its id or its word forms. All three public functions open v04 themselves and share
 * findCurrency, which returns the whole row; they then pick columns by name through the same table
 * object and supply their own result for a missing row.
 */
#include "core/lookups/currency_lookup.h"

namespace remit {

namespace {

// The currency's row, read whole, or nothing.
std::optional<Record> findCurrency(LookupTable &v04, const Value &currency)
{
    if (currency.isNull() || !(currency.isNumeric() || currency.isText()))
        return std::nullopt;
    const int numeric = v04.field(QStringLiteral("v04__02"));
    const int letter = v04.field(QStringLiteral("v04__03"));
    const qint64 row = v04.find([&](const Record &r) {
        // The type of the argument picks the column: the number 840 is compared with v04__02, the
        // text "840" with v04__03. A null v04__02 matches no number, not even 0.
        if (currency.isNumeric())
            return !r[numeric].isNull() && r[numeric].number() == currency.number();
        return sameText(r[letter], currency.text());
    });
    if (row == 0)
        return std::nullopt;
    return v04.read(row);
}

} // namespace

double v04_n(const TableAccess &access, const Value &currency)
{
    LookupTable v04(access, QStringLiteral("v04"));
    const auto row = findCurrency(v04, currency);
    return row ? (*row)[v04.field(QStringLiteral("v04__14"))].number() : 0.01;
}

double v04_id(const TableAccess &access, const Value &currency)
{
    LookupTable v04(access, QStringLiteral("v04"));
    const auto row = findCurrency(v04, currency);
    return row ? (*row)[v04.field(QStringLiteral("v04__01"))].number() : 0;
}

CurrencyWords currencyWords(const TableAccess &access, const Value &currency)
{
    LookupTable v04(access, QStringLiteral("v04"));
    const auto row = findCurrency(v04, currency);
    if (!row)
        return {};
    const Record &r = *row;
    return {r[v04.field(QStringLiteral("v04__07"))].text().trimmed(),
            r[v04.field(QStringLiteral("v04__08"))].text().trimmed(),
            r[v04.field(QStringLiteral("v04__09"))].text().trimmed(), r[v04.field(QStringLiteral("v04__14"))].number()};
}

} // namespace remit
