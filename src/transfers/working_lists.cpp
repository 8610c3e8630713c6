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

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");

} // namespace

void openWorkingCursors(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    env.session.createCursor(QStringLiteral("ListPerSum"), SchemaCatalog::schema(QStringLiteral("ListPerSum")), false);
    const TableAccess access = env.access();
    reload_v03(access, QStringLiteral("ListBank"));
    reload_v04(access, QStringLiteral("ListVal"));
    reload_v07(access, QStringLiteral("ListUNN"));
    reload_v08(access, QStringLiteral("ListSch"));
    reload_v11(access,
               QStringLiteral("ListSex ListCountry ListNapr ListKateg ListPlat ListUved ListStreet ListPunkt "
                              "ListStr ListSostSp ListSostPer ListSostDoc"));
    reload_v01(access, QStringLiteral("ListInd"));
}

double GetListSpis(TransferEnv &env)
{
    SelectGuard keepSelection(env.session);
    WorkArea *found = env.session.find(kListSpis);
    WorkArea &lists = found ? *found : env.session.createCursor(kListSpis, SchemaCatalog::schema(kListSpis), false);
    if (auto *cursor = dynamic_cast<Cursor *>(&lists.source()))
        cursor->zap();
    const Schema &out = lists.schema();

    LookupRows lookups(env.session);
    const TableAccess access = env.access();
    LookupTable workingLists(access, TransferTable::WorkingLists);
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    RecordSource &v20 = workingLists.source();
    const Schema &in = v20.schema();
    const int owner = in.indexOf(V20::Owner), state = in.indexOf(V20::State), account = in.indexOf(V20::Account),
              feeCurrency = in.indexOf(V20::FeeCurrency), key = in.indexOf(V20::Key), number = in.indexOf(V20::Number);
    const int transferKey = transfers.field(V21::Key), transferState = transfers.field(V21::State);

    double highest = 0;
    bool any = false;
    for (qint64 recno = 1; recno <= v20.recordCount(); ++recno) {
        if (v20.isDeleted(recno))
            continue;
        const Record row = v20.read(recno);
        if (row.at(state).number() != 0 || row.at(owner).number() != env.oapp.User_ID)
            continue;
        const Record *acc = lookups.find(QStringLiteral("ListSch"), row.at(account).number());
        const Record *fee = lookups.find(QStringLiteral("ListVal"), row.at(feeCurrency).number());
        const Record *stateName = lookups.find(QStringLiteral("ListSostSp"), row.at(state).number());
        if (!acc || !fee || !stateName)
            continue;
        Record shown;
        for (const Field &f : out) {
            const int from = in.indexOf(f.name);
            shown << (from >= 0 ? fitToField(f, row.at(from)) : blankOf(f));
        }
        const auto put = [&](const QString &field, const Value &v) {
            const int i = out.indexOf(field);
            shown[i] = fitToField(out.at(i), v);
        };
        const auto sch = [&](const char *field) {
            return acc->at(lookups.field(QStringLiteral("ListSch"), QString::fromLatin1(field)));
        };
        put(V20::AccountNumber, sch("uo_kod"));
        put(V20::CurrencyCode, sch("v08__13"));
        put(V20::Taxpayer, sch("v08__11"));
        put(V20::StateName,
            Value(stateName->at(lookups.field(QStringLiteral("ListSostSp"), QStringLiteral("name"))).text().left(24)));
        put(V20::FeeCurrencyCode, fee->at(lookups.field(QStringLiteral("ListVal"), QStringLiteral("uo_kod"))));
        put(V20::Marked, Value(0));

        // The totals count the live class-0 rows of transfers in state 0 or 1; a transfer counts
        // when it has such rows.
        AmountTotals sums;
        qint64 count = 0;
        for (const qint64 t : rowsWithKey(transfers.source(), V21::List, row.at(key).number())) {
            const Record transfer = transfers.read(t);
            if (transfer.at(transferState).number() > 1)
                continue;
            const AmountTotals mine = amountTotals(amounts.source(), transfer.at(transferKey).number());
            if (mine.regularRows == 0)
                continue;
            ++count;
            for (int i = 0; i < 4; ++i)
                sums.units[i] += mine.units[i];
        }
        put(V20::Count, Value(double(count), 0));
        const QString totals[4] = {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat};
        for (int i = 0; i < 4; ++i)
            put(totals[i], Value(double(sums.units[i]) / 10000.0, 2));
        lists.append(shown);
        highest = any ? std::max(highest, row.at(number).number()) : row.at(number).number();
        any = true;
    }
    lists.goTop();
    return any ? highest + 1 : 1;
}

void sortListsByNumber(TransferEnv &env)
{
    WorkArea &lists = env.session.area(kListSpis);
    const int number = lists.fieldIndex(V20::Number);
    if (!lists.source().tag(V20::Number))
        lists.source().addTag(V20::Number, [number](const Record &r) { return encodeKey(r.at(number)); });
    lists.setOrder(V20::Number, WorkArea::Direction::Descending);
    lists.goTop();
}

} // namespace remit
