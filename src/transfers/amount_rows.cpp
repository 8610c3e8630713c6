/*
 * Sums, stores and lists the amount rows of a transfer (v25). Both write_v25 overloads end in
 * storeAmountRows, which moves the rows of the amount cursor into the table and then empties the
 * cursor. Rows no longer needed are not deleted: they get state 1 and are taken again by later
 * writes. The overloads differ in how they find rows: one asks the table each time, the other uses
 * an AmountRowIndex held in memory, which has to hear of each change through StoreNotes.
 */
#include "transfers/amount_rows.h"

#include "core/lookups/lookup_table.h"
#include "core/money/rounding.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/free_row_claim.h"
#include "transfers/keyed_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace remit {

namespace {

// Throws instead of returning -1, so the callers can use the index without a test.
int required(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

// Amounts are added as whole currency units, so sums gather no floating-point error. Null counts
// as 0.
qint64 unitsOf(const Value &v)
{
    if (v.isNull())
        return 0;
    if (v.type() == Value::Type::Currency)
        return v.currencyUnits();
    return Value::currencyFromDouble(v.number()).currencyUnits();
}

// The order must be that of AmountTotals::units, as inf_v25 pairs the two by position.
const QString kTotals[8] = {V21::Amount,      V21::Fee,      V21::Services,      V21::Vat,
                            V21::OtherAmount, V21::OtherFee, V21::OtherServices, V21::OtherVat};

} // namespace

AmountFields::AmountFields(const Schema &schema)
{
    // The same few layouts again and again (v25_, ListPerSum, a staging c25): the last ones found
    // are kept, recognised by their address, size and the text of their first and last names.
    struct Known {
        const Schema *schema = nullptr;
        int count = -1;
        const QChar *first = nullptr, *last = nullptr;
        int at[7] = {};
    };
    // Shared by all calls and without a lock, so the constructor has to stay on one thread.
    static Known known[4];
    static int nextSlot = 0;
    const QChar *first = schema.count() ? schema.at(0).name.constData() : nullptr;
    const QChar *last = schema.count() ? schema.at(schema.count() - 1).name.constData() : nullptr;
    for (const Known &k : known) {
        // The address alone would not do, since another schema can later stand at the same place.
        // The names are compared by the pointer to their characters, which is cheap; an equal
        // layout held elsewhere is simply looked up again.
        if (k.schema == &schema && k.count == schema.count() && k.first == first && k.last == last) {
            transfer = k.at[0], code = k.at[1], cls = k.at[2], amount = k.at[3], beforeRounding = k.at[4],
            percent = k.at[5], state = k.at[6];
            return;
        }
    }
    transfer = required(schema, V25::Transfer);
    code = required(schema, V25::Code);
    cls = required(schema, V25::Class);
    amount = required(schema, V25::Amount);
    beforeRounding = required(schema, V25::BeforeRounding);
    percent = required(schema, V25::Percent);
    state = required(schema, V25::State);
    // Reached only when all seven fields were found, so a schema that throws leaves the table as
    // it was. The slots are reused in turn: after slot 3 comes (3 + 1) % 4 = 0.
    Known &slot = known[nextSlot];
    nextSlot = (nextSlot + 1) % 4;
    slot = Known{&schema, schema.count(), first, last, {transfer, code, cls, amount, beforeRounding, percent, state}};
}

int AmountTotals::groupOf(int code)
{
    return AmountCode::totalOf(code);
}

AmountTotals amountTotals(RecordSource &amounts, double transfer, bool everyClass)
{
    const AmountFields f(amounts.schema());
    AmountTotals totals;
    // Counts a row only if it is not deleted, belongs to the transfer and has state 0. The test is
    // the same for rows from the tag and from the walk, so both ways give one result.
    const auto take = [&](qint64 recno) {
        if (amounts.isDeleted(recno))
            return;
        const Record r = amounts.read(recno);
        if (r.at(f.transfer).isNull() || r.at(f.transfer).number() != transfer || r.at(f.state).number() != 0)
            return;
        const int code = wholeCode(r.at(f.code).number());
        if (everyClass)
            totals.addEveryClass(code, unitsOf(r.at(f.amount)));
        else
            totals.add(code, wholeCode(r.at(f.cls).number()), unitsOf(r.at(f.amount)));
    };
    if (Order *order = amounts.tag(V25::Transfer)) {
        const QByteArray wanted = encodeKey(Value(transfer));
        bool found = false;
        // The loop tests the key and not `found`: after a miss the position can stand on another
        // key, and the loop then ends at once.
        for (OrderPosition at = order->seek(wanted, &found); !at.atEnd() && at.key == wanted; at = order->next(at))
            take(at.recno);
    } else {
        for (qint64 recno = 1; recno <= amounts.recordCount(); ++recno)
            take(recno);
    }
    return totals;
}

void inf_v25(TransferEnv &env, double transfer, bool confirmed)
{
    // Taken before the table is opened, so the sums go to the area that was current on entry.
    WorkArea &target = env.session.current();
    LookupTable table(env.access(), confirmed ? TransferTable::Amounts : TransferTable::WorkingAmounts);
    const AmountTotals totals = amountTotals(table.source(), transfer);
    for (int i = 0; i < 8; ++i) {
        // A sum of 0 leaves its field untouched, and the field need not exist then.
        if (totals.units[i] == 0)
            continue;
        const int field = target.fieldIndex(kTotals[i]);
        if (field < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(kTotals[i].toUpper()));
        // Adds to what the field holds: 10.00 with a sum of 5.00 gives 15.00. A second call would
        // add the sum again, so the caller has to start from cleared fields.
        const Value before = target.value(field);
        target.replace(field, Value::currency(unitsOf(before) + totals.units[i]));
    }
}

namespace {

bool isServiceCode(int code)
{
    return code != AmountCode::Transfer && code != AmountCode::Fee && code != AmountCode::FeeToo
        && code != AmountCode::Vat;
}

// The record lock of a row another writer keeps past the retry time stops the operation.
void lockOrFail(RecordSource &source, qint64 recno)
{
    if (!source.lockRecord(recno))
        throw XbaseError(XbaseError::RecordInUseByAnother,
                         QStringLiteral("Record is in use by another user (%1, %2).").arg(source.name()).arg(recno));
}

// Releases the lock at the end of the scope, also when the write throws.
struct Unlock {
    RecordSource &source;
    ~Unlock() { source.unlock(); }
};

} // namespace

namespace {

// The steps of write_v25 over the rows a caller finds: the transfer's rows with its key (record
// order) and the older free rows one after the other (lowest record first); `notify` hears where
// the rows went.
struct StoreNotes {
    // An empty function is not called. `tookFree` gets an older free row now in use, `appended` a
    // new record, `freed` a row just given state 1.
    std::function<void(qint64)> tookFree, appended, freed;
};

// Adds the transfer amount to the cursor, claims a table row for each cursor row, frees the
// transfer's rows left over and empties the cursor. With own rows 4 and 9 and an older free row 6,
// the offers come as 4, 6, 9; if two cursor rows take the first two, 9 is freed.
void storeAmountRows(TransferEnv &env, RecordSource &v25, double transfer, const std::vector<qint64> &withKey,
                     const std::function<qint64(const std::vector<qint64> &own)> &nextOlder, const StoreNotes &notes)
{
    WorkArea &perSum = env.amountCursor();
    const AmountFields pf(perSum.schema());
    Record amountRow;
    amountRow.reserve(perSum.schema().count());
    for (const Field &f : perSum.schema())
        amountRow << Value::empty(f.valueType());
    // The amount itself comes from PR05 and not from the cursor. It is appended as one more row,
    // so the loop below stores it like the others.
    const Value amount = env.vars.value(QStringLiteral("PR05"));
    amountRow[pf.transfer] = Value(0);
    amountRow[pf.code] = Value(AmountCode::Transfer);
    amountRow[pf.cls] = Value(0);
    amountRow[pf.amount] = Value::currency(unitsOf(amount));
    amountRow[pf.beforeRounding] = Value::currency(unitsOf(amount));
    amountRow[pf.percent] = Value(0.0, 6);
    amountRow[pf.state] = Value(0);
    perSum.append(amountRow);

    const AmountFields f(v25.schema());
    const auto rowFor = [&](const Record &from) {
        Record r;
        r.reserve(v25.schema().count());
        for (const Field &field : v25.schema())
            r << Value::empty(field.valueType());
        // Key and state are set here and not copied: the amount row above, for one, carries
        // transfer 0 in the cursor.
        r[f.transfer] = Value(transfer, 0);
        r[f.code] = from.at(pf.code);
        r[f.cls] = from.at(pf.cls);
        r[f.amount] = Value::currency(unitsOf(from.at(pf.amount)));
        r[f.beforeRounding] = Value::currency(unitsOf(from.at(pf.beforeRounding)));
        r[f.percent] = Value(from.at(pf.percent).number(), 6);
        r[f.state] = Value(0);
        return r;
    };
    // Rows of another class do not count as own, so this operation neither replaces nor frees them
    // as leftovers.
    const auto ownRow = [&](const Record &r) {
        return !r.at(f.transfer).isNull() && r.at(f.transfer).number() == transfer && r.at(f.cls).number() == 0
            && r.at(f.state).number() == 0;
    };
    // The transfer's class-0 rows, which the first step frees: they count as free rows for the
    // claims that follow, and only those left over are freed for good.
    std::vector<qint64> own;
    for (const qint64 recno : withKey) {
        if (!v25.isDeleted(recno) && ownRow(v25.read(recno)))
            own.push_back(recno);
    }
    // Ascending order is needed by the merge in `candidates`, by the lower_bound below and by the
    // binary searches in the callers' nextOlder.
    std::sort(own.begin(), own.end());
    // Own rows still have state 0 at this point, so state 1 alone would not let them be claimed.
    const auto isFree = [&](const Record &r) { return r.at(f.state).number() == 1 || ownRow(r); };

    // The candidates as the claims meet them: the freed and the older free rows together, lowest
    // record first.
    size_t nextOwn = 0;
    qint64 older = nextOlder(own);
    QSet<qint64> offeredOlder;
    const auto candidates = [&]() -> qint64 {
        // 0 tells the claim that no candidate is left.
        if (older == 0 && nextOwn >= own.size())
            return 0;
        // Merges two ascending sequences by taking the smaller head. `nextOwn` only moves forward,
        // so an own row is offered once, even though it would pass isFree again after being
        // claimed.
        if (older == 0 || (nextOwn < own.size() && own[nextOwn] < older))
            return own[nextOwn++];
        const qint64 recno = older;
        offeredOlder.insert(recno);
        // Fetched one ahead, before it is known whether the claim takes `recno`. The index
        // overload of write_v25 has to allow for this.
        older = nextOlder(own);
        return recno;
    };
    std::vector<bool> kept(own.size(), false);
    for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
        if (perSum.source().isDeleted(r))
            continue;
        // A claimed record beyond the former count must have been appended.
        const qint64 before = v25.recordCount();
        const qint64 recno = claimFreeRow(v25, candidates, isFree, rowFor(perSum.source().read(r)));
        const auto mine = std::lower_bound(own.begin(), own.end(), recno);
        if (mine != own.end() && *mine == recno)
            kept[size_t(mine - own.begin())] = true;
        else if (recno > before && notes.appended)
            notes.appended(recno);
        else if (offeredOlder.contains(recno) && notes.tookFree)
            notes.tookFree(recno);
    }
    for (size_t i = 0; i < own.size(); ++i) {
        if (kept[i])
            continue;
        lockOrFail(v25, own[i]);
        Unlock unlock{v25};
        // Only the state changes. The row keeps its transfer key, which is why readers must test
        // the state as well.
        v25.setValue(own[i], f.state, Value(1));
        if (notes.freed)
            notes.freed(own[i]);
    }

    // Only a Cursor can be zapped. In any other source the rows are marked deleted, and the claim
    // loop skips such rows.
    if (auto *cursor = dynamic_cast<Cursor *>(&perSum.source()))
        cursor->zap();
    else
        for (qint64 r = 1; r <= perSum.recordCount(); ++r)
            perSum.source().setDeleted(r, true);
    perSum.goTop();
}

} // namespace

// Replaces the transfer's class-0 rows in the working table by the rows of the amount cursor and
// the amount PR05.
void write_v25(TransferEnv &env, double transfer)
{
    LookupTable table(env.access(), TransferTable::WorkingAmounts);
    RecordSource &v25 = table.source();
    const int state = v25.schema().indexOf(V25::State);
    // The older free rows through the tag v25__99 (by a walk without it), one at a time, since
    // other workstations take and free rows meanwhile.
    Order *freeRows = v25.tag(V25::State);
    const QByteArray freeKey = encodeKey(Value(1));
    // Position, counter and flag live outside the lambda, so each call goes on where the last one
    // stopped.
    OrderPosition at;
    qint64 walked = 0;
    bool started = false;
    const auto nextOlder = [&](const std::vector<qint64> &own) -> qint64 {
        if (freeRows) {
            bool found = false;
            // The first call seeks state 1; later ones step on from the row last returned.
            at = started ? freeRows->next(at) : freeRows->seek(freeKey, &found);
            started = true;
            for (; !at.atEnd() && at.key == freeKey; at = freeRows->next(at)) {
                // Rows in `own` are left out because storeAmountRows offers them itself.
                if (!v25.isDeleted(at.recno) && !std::binary_search(own.begin(), own.end(), at.recno))
                    return at.recno;
            }
            return 0;
        }
        while (++walked <= v25.recordCount()) {
            if (!v25.isDeleted(walked) && v25.value(walked, state).number() == 1)
                return walked;
        }
        return 0;
    };
    // Empty notes: no index has to be kept in step here.
    storeAmountRows(env, v25, transfer, rowsWithKey(v25, V25::Transfer, transfer), nextOlder, {});
}

// One pass in record order, so both lists start out ascending; the insertion in write_v25 relies
// on that for the free rows. A free row that still has a transfer key stands in both lists. The
// source is held by the index and must outlive it.
AmountRowIndex::AmountRowIndex(RecordSource &amounts) : m_source(amounts)
{
    const AmountFields f(amounts.schema());
    const qint64 count = amounts.recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        if (amounts.isDeleted(recno))
            continue;
        const Value key = amounts.value(recno, f.transfer);
        // Keys are rounded to whole numbers for the hash, so 12.0 is looked up as 12.
        if (!key.isNull())
            m_rows[qint64(std::llround(key.number()))].push_back(recno);
        if (amounts.value(recno, f.state).number() == 1)
            m_free.push_back(recno);
    }
}

// An unknown key gives a shared empty list. The reference points into the index, so it must not be
// held across a write.
const std::vector<qint64> &AmountRowIndex::rowsOf(double transfer) const
{
    static const std::vector<qint64> none;
    const auto it = m_rows.constFind(qint64(std::llround(transfer)));
    return it == m_rows.cend() ? none : *it;
}

AmountTotals AmountRowIndex::totals(double transfer, bool everyClass) const
{
    const AmountFields f(m_source.schema());
    AmountTotals totals;
    for (const qint64 recno : rowsOf(transfer)) {
        if (m_source.isDeleted(recno))
            continue;
        // The list can name rows that have since been freed or taken by another transfer, so key
        // and state are read from the row itself.
        const Record r = m_source.read(recno);
        if (r.at(f.transfer).isNull() || r.at(f.transfer).number() != transfer || r.at(f.state).number() != 0)
            continue;
        const int code = wholeCode(r.at(f.code).number());
        if (everyClass)
            totals.addEveryClass(code, unitsOf(r.at(f.amount)));
        else
            totals.add(code, wholeCode(r.at(f.cls).number()), unitsOf(r.at(f.amount)));
    }
    return totals;
}

void write_v25(TransferEnv &env, double transfer, AmountRowIndex &index)
{
    RecordSource &v25 = index.source();
    const qint64 key = qint64(std::llround(transfer));
    size_t next = 0;
    const auto nextOlder = [&](const std::vector<qint64> &own) -> qint64 {
        // `next` runs through the free list and stands behind the last row handed out.
        while (next < index.m_free.size()) {
            const qint64 recno = index.m_free[next++];
            if (!std::binary_search(own.begin(), own.end(), recno))
                return recno;
        }
        return 0;
    };
    StoreNotes notes;
    notes.tookFree = [&](qint64 recno) {
        // The taken row lies before `next`, so erasing it moves the rest down by one. With free
        // rows 6, 8, 11, row 6 is offered while 8 is already fetched and `next` is 2; once 6 is
        // erased, `next` becomes 1 and still points at 11.
        index.m_free.erase(std::find(index.m_free.begin(), index.m_free.end(), recno));
        --next;
        index.m_rows[key].push_back(recno);
    };
    notes.appended = [&](qint64 recno) { index.m_rows[key].push_back(recno); };
    notes.freed = [&](qint64 recno) {
        // Inserted in place to keep the list ascending. Rows are freed after the last claim, so
        // `next` needs no correction.
        index.m_free.insert(std::lower_bound(index.m_free.begin(), index.m_free.end(), recno), recno);
    };
    // A copy, since the notes append to this same list during the call.
    const std::vector<qint64> withKey = index.rowsOf(transfer);
    storeAmountRows(env, v25, transfer, withKey, nextOlder, notes);
}

QString read_v25(TransferEnv &env, double transfer)
{
    const Variable *mode = env.vars.find(QStringLiteral("mtekreg"));
    // A missing variable counts as 0 and selects the working table.
    const bool confirmed = mode && mode->value.number() != 0;
    LookupTable table(env.access(), confirmed ? TransferTable::Amounts : TransferTable::WorkingAmounts);
    RecordSource &v25 = table.source();
    const AmountFields f(v25.schema());
    LookupTable kinds(env.access(), TransferTable::FeeKinds);
    const int kindCode = kinds.field(QStringLiteral("v13__02")), kindName = kinds.field(QStringLiteral("v13__03")),
              kindLive = kinds.field(QStringLiteral("v13__99"));
    QString text;
    for (const qint64 recno : rowsWithKey(v25, V25::Transfer, transfer)) {
        const Record r = v25.read(recno);
        const int code = wholeCode(r.at(f.code).number());
        if (r.at(f.state).number() != 0 || r.at(f.cls).number() != 0 || !isServiceCode(code))
            continue;
        qint64 kind = kinds.find(
            [&](const Record &k) { return k.at(kindCode).number() == code && k.at(kindLive).number() == 0; });
        // Without a live kind of this code, one with another state still supplies the name. If
        // there is none at all, the amount stands alone.
        if (kind == 0)
            kind = kinds.find([&](const Record &k) { return k.at(kindCode).number() == code; });
        if (kind != 0)
            text += kinds.read(kind).at(kindName).text().trimmed() + u' ';
        const double amount = r.at(f.amount).number();
        // An amount of 0 or less is left out, so only the name appears.
        if (amount > 0)
            text += QString::number(roundHalfAway(amount, 2), 'f', 2) + u' ';
    }
    return text;
}

} // namespace remit
