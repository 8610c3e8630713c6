/*
 * Fills the session cursor ListPer with the transfers of one list, from the working tables or from
 * the confirmed ones. Both entry points empty or create the cursor, have load collect the matching
 * table rows, then append them one by one, running inform_pol and inf_v25 on each row while it is
 * the current one, and end on the first row. The working variant also sorts by transfer number,
 * writes changed states back to the transfer table after its reads, and derives the next free
 * number. The address and amount tables must be open before that loop starts.
 */
#include "transfers/lists/list_transfers.h"

#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/keyed_rows.h"
#include "transfers/lists/list_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/printout/inform_pol.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>
#include <memory>

namespace remit {

namespace {

const QString kListPer = QStringLiteral("ListPer");

WorkArea &emptyListPer(TransferEnv &env)
{
    // An existing cursor is reused, so its layout is the one it was first created with.
    WorkArea *found = env.session.find(kListPer);
    if (!found)
        return env.session.createCursor(kListPer, SchemaCatalog::schema(kListPer), false);
    // Zap removes the rows for good, so it runs only once the cast has proved that the area holds
    // a cursor; a table opened under this alias raises CommandNotAllowed and keeps its rows.
    if (auto *cursor = dynamic_cast<Cursor *>(&found->source()))
        cursor->zap();
    else
        throw XbaseError(XbaseError::CommandNotAllowed, QStringLiteral("ListPer is not a cursor."));
    return *found;
}

// A cursor row paired with the record it came from, so that GetPer can still write to the right
// table record after the sort has changed the order.
struct Loaded {
    qint64 recno; // in the transfer table
    Record row;   // as ListPer holds it
};

// The rows of `table` for `list` that pass `take`, as ListPer rows with their state names; a row
// whose state or document state has no name is left out.
std::vector<Loaded> load(LookupTable &table, WorkArea &per, LookupRows &lookups, double list,
                         const std::function<bool(const Record &)> &take)
{
    RecordSource &source = table.source();
    const Schema &in = source.schema(), &out = per.schema();
    // For each ListPer field, the position of the table field with the same name, or -1 where the
    // table has none; such fields start blank, and the two name columns are filled from the
    // lookups further down.
    QList<int> from;
    for (const Field &f : out)
        from << in.indexOf(f.name);
    const int docState = in.indexOf(V21::DocState), state = in.indexOf(V21::State);
    const int docName = out.indexOf(QStringLiteral("v21__41")), stateName = out.indexOf(QStringLiteral("v21__42"));
    std::vector<Loaded> rows;
    for (const qint64 recno : rowsWithKey(source, V21::List, list)) {
        const Record r = source.read(recno);
        if (!take(r))
            continue;
        // Both pointers are held at once although the second lookup may load another cursor; they
        // point into row buffers that do not move when LookupRows takes in more cursors.
        const Record *doc = lookups.find(QStringLiteral("ListSostDoc"), r.at(docState).number());
        const Record *name = lookups.find(QStringLiteral("ListSostPer"), r.at(state).number());
        if (!doc || !name)
            continue;
        Record shown;
        shown.reserve(out.count());
        for (int i = 0; i < out.count(); ++i)
            shown << (from[i] >= 0 ? fitToField(out.at(i), r.at(from[i])) : blankOf(out.at(i)));
        shown[docName] =
            fitToField(out.at(docName), doc->at(lookups.field(QStringLiteral("ListSostDoc"), QStringLiteral("name"))));
        shown[stateName] = fitToField(out.at(stateName),
                                      name->at(lookups.field(QStringLiteral("ListSostPer"), QStringLiteral("name"))));
        rows.push_back({recno, std::move(shown)});
    }
    return rows;
}

} // namespace

// The index of a table held for reading while a load walks it (Table::ReadHold); nothing for a
// source that is no table.
std::unique_ptr<Table::ReadHold> readHold(LookupTable &table)
{
    // A null result is a valid answer: callers just keep the pointer in a block, and whatever it
    // holds is released at the end of that block.
    auto *t = dynamic_cast<Table *>(&table.source());
    return t ? std::make_unique<Table::ReadHold>(*t) : nullptr;
}

// The number returned is one above the highest among the rows loaded, so transfers that load
// leaves out do not count. Rows numbered 2, 5 and 3 give 6; no rows give 1.
double GetPer(TransferEnv &env, double list)
{
    // The loop below needs ListPer selected; the guard gives the caller its own selection back on
    // every exit, exceptions included.
    SelectGuard keepSelection(env.session);
    WorkArea &per = emptyListPer(env);
    LookupRows lookups(env.session);
    const TableAccess access = env.access();
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    // Held open for the whole load: inform_pol and inf_v25 find them in the session.
    LookupTable addresses(access, TransferTable::Addresses);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    const int state = transfers.field(V21::State);
    std::vector<Loaded> rows;
    {
        // One hold of the index for the walk of the list's transfers, not one per step.
        const std::unique_ptr<Table::ReadHold> held = readHold(transfers);
        rows = load(transfers, per, lookups, list, [&](const Record &r) {
            return r.at(state).number() == TransferState::Incomplete || r.at(state).number() == TransferState::Ready;
        });
    }
    const int number = per.fieldIndex(V21::Number), perState = per.fieldIndex(V21::State),
              stateName = per.fieldIndex(QStringLiteral("v21__42")), key = per.fieldIndex(V21::Key);
    // Stable, so transfers sharing a number stay in the order in which rowsWithKey gave them.
    std::stable_sort(rows.begin(), rows.end(), [&](const Loaded &a, const Loaded &b) {
        return a.row.at(number).number() < b.row.at(number).number();
    });
    double highest = 0;
    bool any = false;
    // inform_pol is passed neither an area nor a record, so ListPer has to be selected before the
    // loop, and each append has to come before the calls that work on its row.
    env.session.select(per.number());
    // The working rows that turn incomplete, written once the reads are done: no lock of v21_ is
    // waited for while the other tables' indexes are held.
    std::vector<qint64> incomplete;
    {
        const std::unique_ptr<Table::ReadHold> amountsHeld = readHold(amounts), addressesHeld = readHold(addresses);
        for (const Loaded &loaded : rows) {
            per.append(loaded.row);
            // A refusal only ever lowers the state: a row already incomplete is not raised to
            // ready here when inform_pol accepts it.
            if (!inform_pol(env, lookups, -1)) {
                per.replace(perState, Value(TransferState::Incomplete));
                const Record *name = lookups.find(QStringLiteral("ListSostPer"), TransferState::Incomplete);
                per.replace(stateName,
                            name ? name->at(lookups.field(QStringLiteral("ListSostPer"), QStringLiteral("name")))
                                 : Value(QString()));
                // The state is taken from the table, since the cursor row was changed just above.
                // Rows stored as incomplete are not queued, so reloading a list with nothing new
                // to mark takes no record lock.
                if (transfers.source().value(loaded.recno, state).number() != TransferState::Incomplete)
                    incomplete.push_back(loaded.recno);
            }
            inf_v25(env, per.value(key).number());
            // The first row sets the maximum outright instead of being compared with the initial
            // 0, which is no transfer number.
            highest = any ? std::max(highest, per.value(number).number()) : per.value(number).number();
            any = true;
        }
    }
    RecordSource &v21 = transfers.source();
    // One record is locked at a time and released before the next, so other stations wait for a
    // single write at most.
    for (const qint64 recno : incomplete) {
        lockOrStop(v21, recno);
        v21.setValue(recno, state, Value(TransferState::Incomplete));
        v21.unlock();
    }
    per.goTop();
    return any ? highest + 1 : 1;
}

// Unlike GetPer, this changes no table: the answer of inform_pol is dropped, and a confirmed
// transfer keeps its state whatever the recipient's address looks like.
void GetPerConfirmed(TransferEnv &env, double list)
{
    SelectGuard keepSelection(env.session);
    WorkArea &per = emptyListPer(env);
    LookupRows lookups(env.session);
    const TableAccess access = env.access();
    LookupTable transfers(access, TransferTable::Transfers);
    LookupTable addresses(access, TransferTable::Addresses);
    LookupTable amounts(access, TransferTable::Amounts);
    const int state = transfers.field(V21::State);
    // The rows are appended just as load returns them; there is no sort, so a caller must not
    // expect number order.
    const std::vector<Loaded> rows =
        load(transfers, per, lookups, list, [&](const Record &r) { return r.at(state).number() < 3; });
    const int key = per.fieldIndex(V21::Key);
    env.session.select(per.number());
    for (const Loaded &loaded : rows) {
        per.append(loaded.row);
        inform_pol(env, lookups, 0);
        inf_v25(env, per.value(key).number(), true);
    }
    per.goTop();
}

} // namespace remit
