/*
 * Builds the totals rows of two work areas: ListSum1 from the transfers in ListPer, and ListSum
 * from the marked lists in ListSpis. Both builders first empty their target, then sum visible rows
 * in integer money units, append the result and leave the target on its first row. Currency letter
 * codes come from ListVal: GetPerItog receives them ready in a ListCurrencies, while GetSelSpis
 * looks them up row by row.
 */
#include "transfers/window/list_totals.h"

#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_fields.h"

#include <QMap>

namespace remit {

namespace {

const QString kListVal = QStringLiteral("ListVal");

// Totals are added in ten-thousandths, as the money fields hold them, so that many rows add up
// without the drift of binary fractions.
qint64 unitsOf(const Value &v)
{
    // Currency values give their units directly; other numbers are first converted to currency, so
    // 12.34 becomes 123400 and both kinds can be added together.
    return v.type() == Value::Type::Currency ? v.currencyUnits()
                                             : Value::currencyFromDouble(v.number()).currencyUnits();
}

Value money(qint64 units)
{
    return Value::currency(units);
}

// The totals are made anew at every refresh of the window: emptied, not marked deleted row by row.
WorkArea &emptied(DataSession &session, const QString &alias)
{
    WorkArea &area = session.area(alias);
    if (auto *cursor = dynamic_cast<Cursor *>(&area.source())) {
        cursor->zap();
    } else {
        // A source that is not a Cursor has no zap here, so its rows are marked deleted one at a
        // time.
        for (area.goTop(); !area.eof(); area.skip())
            area.deleteRecord();
    }
    area.goTop();
    return area;
}

} // namespace

ListCurrencies ListCurrencies::of(LookupRows &lookups, double currency, double feeCurrency)
{
    ListCurrencies c;
    c.currency = currency;
    c.feeCurrency = feeCurrency;
    const auto field = [&](double key, const char *name) {
        return lookups.value(kListVal, key, QString::fromLatin1(name));
    };
    // The suffix 2 and pr_12 belong to the fee currency, the suffix 1 and pr_10 to the transfer
    // currency; swapping the keys would label the totals rows wrongly.
    c.pr_12 = field(feeCurrency, "v04__03").text().trimmed();
    c.Nomin2 = field(feeCurrency, "v04__14").number();
    c.Tochn2 = field(feeCurrency, "v04__15").number();
    c.pr_10 = field(currency, "v04__03").text().trimmed();
    c.Nomin1 = field(currency, "v04__14").number();
    c.Tochn1 = field(currency, "v04__15").number();
    c.TypeVal = field(currency, "v04__05").number();
    return c;
}

void GetPerItog(DataSession &session, const ListCurrencies &currencies)
{
    WorkArea &totals = emptied(session, QStringLiteral("ListSum1"));
    WorkArea &transfers = session.area(QStringLiteral("ListPer"));
    const int fields[4] = {transfers.fieldIndex(V21::Amount), transfers.fieldIndex(V21::Fee),
                           transfers.fieldIndex(V21::Services), transfers.fieldIndex(V21::Vat)};
    qint64 count = 0;
    qint64 sums[4] = {};
    RecordSource &rows = transfers.source();
    for (const qint64 recno : transfers.visibleRecnos()) {
        ++count;
        for (int i = 0; i < 4; ++i)
            sums[i] += unitsOf(rows.value(recno, fields[i]));
    }
    // With no visible transfers ListSum1 stays empty, without a zero row.
    if (count == 0)
        return;
    const qint64 charges = sums[1] + sums[2] + sums[3];
    const auto add = [&](const QString &code, qint64 n, qint64 amounts, qint64 fees, qint64 services, qint64 vat) {
        // Values go in by position, so their order must match the columns of ListSum1; the last
        // one is the row's grand total.
        totals.append(Record{Value(code), Value(double(n), 0), money(amounts), money(fees), money(services), money(vat),
                             money(amounts + fees + services + vat)});
    };
    if (currencies.currency == currencies.feeCurrency) {
        add(currencies.pr_10, count, sums[0], sums[1], sums[2], sums[3]);
    } else {
        // With two currencies, amounts and charges must not be added together: 3 transfers of 100
        // with charges of 6 in all give a row with count 3 and total 300, then one with count 0
        // and total 6. The zero count keeps the transfers from being counted twice.
        add(currencies.pr_10, count, sums[0], 0, 0, 0);
        if (charges > 0)
            add(currencies.pr_12, 0, 0, sums[1], sums[2], sums[3]);
    }
    totals.goTop();
}

void GetSelSpis(DataSession &session)
{
    WorkArea &totals = emptied(session, QStringLiteral("ListSum"));
    WorkArea &lists = session.area(QStringLiteral("ListSpis"));
    LookupRows lookups(session);
    const int flag = lists.fieldIndex(V20::Marked), currency = lists.fieldIndex(V20::Currency),
              feeCurrency = lists.fieldIndex(V20::FeeCurrency), count = lists.fieldIndex(V20::Count),
              amounts = lists.fieldIndex(V20::SumAmounts), fees = lists.fieldIndex(V20::SumFees),
              services = lists.fieldIndex(V20::SumServices), vat = lists.fieldIndex(V20::SumVat);
    struct Group {
        qint64 lists = 0, transfers = 0, total = 0;
    };
    QMap<QString, Group> groups; // in ascending order of the letter code
    RecordSource &rows = lists.source();
    for (const qint64 recno : lists.visibleRecnos()) {
        if (rows.value(recno, flag).number() <= 0)
            continue;
        const auto codeOf = [&](int field) {
            return lookups.value(kListVal, rows.value(recno, field).number(), QStringLiteral("v04__03"))
                .text()
                .trimmed();
        };
        // Lists and transfers are counted only under the list's own currency. Charges join the fee
        // currency's group, which is the same one when the codes match: amount 100 and charges 2
        // give 102 there, otherwise 100 and 2 in separate groups.
        Group &own = groups[codeOf(currency)];
        own.lists += 1;
        own.transfers += qint64(rows.value(recno, count).number());
        own.total += unitsOf(rows.value(recno, amounts));
        groups[codeOf(feeCurrency)].total +=
            unitsOf(rows.value(recno, fees)) + unitsOf(rows.value(recno, services)) + unitsOf(rows.value(recno, vat));
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // Groups whose total is zero or less get no row, even when they counted marked lists.
        if (it->total > 0)
            totals.append(Record{Value(it.key()), Value(double(it->lists), 0), Value(double(it->transfers), 0),
                                 money(it->total)});
    }
    totals.goTop();
}

} // namespace remit
