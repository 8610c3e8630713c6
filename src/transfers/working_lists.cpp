/*
 * Builds the operator's working lists for display: GetListSpis filters the lists table, joins each
 * row with the lookup cursors, has addListTotals work out counts and sums from the transfer and
 * amount tables, and only then fills the ListSpis cursor. The lookup cursors have to be loaded
 * beforehand, since a list whose lookups are not found is left out. sortListsByNumber works on the
 * filled cursor and needs it to exist.
 */
#include "transfers/working_lists.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_cursors.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "transfers/amount_rows.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QHash>

#include <cmath>

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");
const QString kListSch = QStringLiteral("ListSch");

// Keys are stored as doubles; rounding instead of truncating keeps 41.9999999 from becoming key
// 41.
qint64 keyOf(double v)
{
    return qint64(std::llround(v));
}

// An amount in ten-thousandths, whether the table holds it as money or as a number.
qint64 unitsOf(const Value &v)
{
    // Whole units make the later sums exact: 0.1 is 1000 units, and three of them give 3000 with
    // no binary remainder.
    return v.type() == Value::Type::Currency ? v.currencyUnits()
                                             : Value::currencyFromDouble(v.number()).currencyUnits();
}

// Whole-number keys to small numbers, for walks that look up a key per row: the tables number their
// rows themselves, so keys lie close together and a vector serves; keys far apart go to a hash.
class KeyIndex {
public:
    void insert(qint64 key, int value)
    {
        // The vector grows to the largest key seen and marks the gaps with -1: key 5 put into an
        // empty index makes slots 0 to 5, of which 0 to 4 read as absent. Inserting a key again
        // replaces its value.
        if (key >= 0 && key < kDense) {
            if (size_t(key) >= m_dense.size())
                m_dense.resize(size_t(key) + 1, -1);
            m_dense[size_t(key)] = value;
        } else {
            m_sparse.insert(key, value);
        }
    }
    // -1 when the key is not there.
    int find(qint64 key) const
    {
        if (key >= 0 && size_t(key) < m_dense.size())
            return m_dense[size_t(key)];
        // A key in the dense range but past the vector's end was never inserted, so the hash need
        // not be asked.
        if (key >= 0 && key < kDense)
            return -1;
        return m_sparse.value(key, -1);
    }

private:
    // Bounds the vector at 67,108,864 entries, so one stray huge key cannot make it grow without
    // limit.
    static constexpr qint64 kDense = 64 * 1024 * 1024;
    std::vector<int> m_dense;
    QHash<qint64, int> m_sparse;
};

} // namespace

void reloadLookupCursors(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    const TableAccess access = env.access();
    reload_v03(access, QStringLiteral("ListBank"));
    reload_v04(access, QStringLiteral("ListVal"));
    reload_v07(access, QStringLiteral("ListUNN"));
    reload_v08(access, kListSch);
    reload_v11(access,
               QStringLiteral("ListSex ListCountry ListNapr ListKateg ListPlat ListUved ListStreet ListPunkt "
                              "ListStr ListSostSp ListSostPer ListSostDoc"));
    reload_v01(access, QStringLiteral("ListInd"));
}

void openWorkingCursors(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    // Created only when absent, so a repeated call leaves an existing ListPerSum alone, while the
    // lookup cursors are reloaded on each call.
    if (!env.session.find(QStringLiteral("ListPerSum")))
        env.session.createCursor(QStringLiteral("ListPerSum"), SchemaCatalog::schema(QStringLiteral("ListPerSum")),
                                 false);
    reloadLookupCursors(env);
}

// Makes a display row in three steps: fields copied by name, looked-up texts put over them, then
// mark and totals set to zero. `row` is laid out by `in` and the result by `out`, so the two
// schemas may order their fields differently, but `out` must hold every field that is put here.
Record listRowAsShown(LookupRows &lookups, const Record &row, const Schema &in, const Schema &out)
{
    const auto at = [&](const QString &field) { return row.at(in.indexOf(field)); };
    const double account = at(V20::Account).number();
    Record shown;
    for (const Field &f : out) {
        // A display field that the table lacks starts blank, which keeps the record's positions in
        // step with `out`.
        const int from = in.indexOf(f.name);
        shown << (from >= 0 ? fitToField(f, row.at(from)) : blankOf(f));
    }
    const auto put = [&](const QString &field, const Value &v) {
        const int i = out.indexOf(field);
        shown[i] = fitToField(out.at(i), v);
    };
    const auto sch = [&](const char *field) { return lookups.value(kListSch, account, QString::fromLatin1(field)); };
    put(V20::AccountNumber, sch("uo_kod"));
    put(V20::CurrencyCode, sch("v08__13"));
    put(V20::Taxpayer, sch("v08__11"));
    put(V20::StateName,
        Value(lookups.value(QStringLiteral("ListSostSp"), at(V20::State).number(), QStringLiteral("name"))
                  .text()
                  .left(24)));
    put(V20::FeeCurrencyCode,
        lookups.value(QStringLiteral("ListVal"), at(V20::FeeCurrency).number(), QStringLiteral("uo_kod")));
    put(V20::Marked, Value(0));
    // addListTotals overwrites these; a row that never goes through it shows zeros.
    for (const QString &total : {V20::Count, V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat})
        put(total, Value(0));
    return shown;
}

// Acts as an inner join: the account, the fee currency and the state must each be found in their
// cursor, otherwise the list yields no row. Callers have to handle the empty result.
std::optional<Record> shownListRow(LookupRows &lookups, const Record &row, const Schema &in, const Schema &out)
{
    const auto at = [&](const QString &field) { return row.at(in.indexOf(field)); };
    if (!lookups.find(kListSch, at(V20::Account).number())
        || !lookups.find(QStringLiteral("ListVal"), at(V20::FeeCurrency).number())
        || !lookups.find(QStringLiteral("ListSostSp"), at(V20::State).number()))
        return std::nullopt;
    return listRowAsShown(lookups, row, in, out);
}

// Works in two passes: the first gives each transfer that counts a slot pointing to its list's
// row, the second adds the amount rows through those slots. `rows` must already carry their keys
// and is changed in place; `counts` decides by the transfer's state. If list 7 has transfers 10
// and 11 and only 10 has matching amount rows, the list's count is 1.
void addListTotals(TransferEnv &env, std::vector<Record> &rows, const Schema &out, const QString &transfersTable,
                   const QString &amountsTable, const std::function<bool(double)> &counts)
{
    if (rows.empty())
        return;
    KeyIndex listIndex; // list key -> index into rows
    const int listKey = out.indexOf(V20::Key);
    for (size_t i = 0; i < rows.size(); ++i)
        listIndex.insert(keyOf(rows[i].at(listKey).number()), int(i));

    const TableAccess access = env.access();
    LookupTable transfers(access, transfersTable);
    LookupTable amounts(access, amountsTable);
    RecordSource &v21 = transfers.source();
    const int transferKey = transfers.field(V21::Key), transferList = transfers.field(V21::List),
              transferState = transfers.field(V21::State);
    // Each transfer that counts has a slot: its list, and whether a row of it was seen.
    KeyIndex slotOf; // transfer key -> slot
    std::vector<int> slotList;
    std::vector<qint64> slotKey;
    for (qint64 recno = 1; recno <= v21.recordCount(); ++recno) {
        if (v21.isDeleted(recno))
            continue;
        const int list = listIndex.find(keyOf(v21.value(recno, transferList).number()));
        if (list < 0 || !counts(v21.value(recno, transferState).number()))
            continue;
        const qint64 transfer = keyOf(v21.value(recno, transferKey).number());
        // A transfer key met twice keeps its first slot; a second one would make the seeking
        // branch below add the same amounts again.
        if (slotOf.find(transfer) < 0) {
            slotOf.insert(transfer, int(slotList.size()));
            slotList.push_back(list);
            slotKey.push_back(transfer);
        }
    }

    std::vector<AmountTotals> sums(rows.size());
    std::vector<qint64> transfersCounted(rows.size(), 0);
    std::vector<char> seen(slotList.size(), 0);
    RecordSource &v25 = amounts.source();
    const AmountFields a(v25.schema());
    // A transfer is counted at its first matching amount row, so one with several rows counts once
    // and one with none not at all.
    const auto add = [&](int slot, int code, qint64 units) {
        const int list = slotList[size_t(slot)];
        sums[size_t(list)].add(code, 0, units);
        if (!seen[size_t(slot)]) {
            seen[size_t(slot)] = 1;
            ++transfersCounted[size_t(list)];
        }
    };
    // A walk of every amount row, unless the lists hold few transfers for the size of the table:
    // then a seek per transfer through the tag reads less.
    if (qint64(slotList.size()) * 40 > v25.recordCount() || !v25.tag(V25::Transfer)) {
        // With 100 transfers the product is 4000: a table of 3999 rows is walked, one of 4000 or
        // more is sought through the tag if it has one.
        for (qint64 recno = 1; recno <= v25.recordCount(); ++recno) {
            if (v25.isDeleted(recno))
                continue;
            const int slot = slotOf.find(keyOf(v25.value(recno, a.transfer).number()));
            if (slot < 0 || v25.value(recno, a.state).number() != 0 || v25.value(recno, a.cls).number() != 0)
                continue;
            add(slot, wholeCode(v25.value(recno, a.code).number()), unitsOf(v25.value(recno, a.amount)));
        }
    } else {
        // The state and class tests here must stay the same as in the walk, or the totals would
        // depend on the size of the table.
        for (size_t slot = 0; slot < slotKey.size(); ++slot) {
            for (const qint64 recno : rowsWithKey(v25, V25::Transfer, double(slotKey[slot]))) {
                if (v25.value(recno, a.state).number() != 0 || v25.value(recno, a.cls).number() != 0)
                    continue;
                add(int(slot), wholeCode(v25.value(recno, a.code).number()), unitsOf(v25.value(recno, a.amount)));
            }
        }
    }

    const int count = out.indexOf(V20::Count);
    // The order here must match the order of `units` in AmountTotals, because both are indexed by
    // the same `k` below.
    const int totals[4] = {out.indexOf(V20::SumAmounts), out.indexOf(V20::SumFees), out.indexOf(V20::SumServices),
                           out.indexOf(V20::SumVat)};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i][count] = fitToField(out.at(count), Value(double(transfersCounted[i]), 0));
        // Back from ten-thousandths only at the end: 123400 units become 12.34.
        for (int k = 0; k < 4; ++k)
            rows[i][totals[k]] = fitToField(out.at(totals[k]), Value(double(sums[i].units[k]) / 10000.0, 2));
    }
}

// Reloads ListSpis with the current user's lists in state 0 and returns the number for the next
// new list.
double GetListSpis(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    WorkArea *found = env.session.find(kListSpis);
    WorkArea &lists = found ? *found : env.session.createCursor(kListSpis, SchemaCatalog::schema(kListSpis), false);
    // An existing cursor is emptied and reused; without this a second load would append the same
    // lists again.
    if (auto *cursor = dynamic_cast<Cursor *>(&lists.source()))
        cursor->zap();
    const Schema &out = lists.schema();

    LookupRows lookups(env.session);
    LookupTable workingLists(env.access(), TransferTable::WorkingLists);
    RecordSource &v20 = workingLists.source();
    const Schema &in = v20.schema();
    const int owner = in.indexOf(V20::Owner), state = in.indexOf(V20::State), number = in.indexOf(V20::Number);

    // The lists shown, in record order.
    std::vector<Record> rows;
    double highest = 0;
    for (qint64 recno = 1; recno <= v20.recordCount(); ++recno) {
        // Tested on single fields, so the full record is read only for lists that pass.
        if (v20.isDeleted(recno) || v20.value(recno, state).number() != 0
            || v20.value(recno, owner).number() != env.oapp.User_ID)
            continue;
        const Record row = v20.read(recno);
        std::optional<Record> shown = shownListRow(lookups, row, in, out);
        if (!shown)
            continue;
        // The first shown list sets the value and later ones can only raise it: 3, 7, 5 gives 7,
        // and 8 is returned. Lists dropped for a missing lookup do not take part.
        highest = rows.empty() ? row.at(number).number() : std::max(highest, row.at(number).number());
        rows.push_back(std::move(*shown));
    }
    // Which transfers count: those in state 0 or 1.
    addListTotals(env, rows, out, TransferTable::WorkingTransfers, TransferTable::WorkingAmounts,
                  [](double state) { return state <= 1; });
    // Appended only after the totals are in, so the cursor receives finished rows.
    for (const Record &row : rows)
        lists.append(row);
    lists.goTop();
    return rows.empty() ? 1 : highest + 1;
}

// Puts the highest list number on top and makes that row current. ListSpis must already be open.
void sortListsByNumber(TransferEnv &env)
{
    WorkArea &lists = env.session.area(kListSpis);
    const int number = lists.fieldIndex(V20::Number);
    // The tag is added once and found again on later calls. Its key function outlives this call,
    // hence the field index captured by value.
    if (!lists.source().tag(V20::Number))
        lists.source().addTag(V20::Number, [number](const Record &r) { return encodeKey(r.at(number)); });
    lists.setOrder(V20::Number, WorkArea::Direction::Descending);
    // Comes after setOrder, so that the top is the first row in the new order, not in record
    // order.
    lists.goTop();
}

} // namespace remit
