#include "transfers/amount_rows.h"

#include "core/lookups/lookup_table.h"
#include "core/money/rounding.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/keyed_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

namespace {

int required(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

qint64 unitsOf(const Value &v)
{
    if (v.isNull())
        return 0;
    if (v.type() == Value::Type::Currency)
        return v.currencyUnits();
    return Value::currencyFromDouble(v.number()).currencyUnits();
}

const QString kTotals[8] = {V21::Amount,      V21::Fee,      V21::Services,      V21::Vat,
                            V21::OtherAmount, V21::OtherFee, V21::OtherServices, V21::OtherVat};

} // namespace

AmountFields::AmountFields(const Schema &schema)
    : transfer(required(schema, V25::Transfer)), code(required(schema, V25::Code)), cls(required(schema, V25::Class)),
      amount(required(schema, V25::Amount)), beforeRounding(required(schema, V25::BeforeRounding)),
      percent(required(schema, V25::Percent)), state(required(schema, V25::State))
{}

int AmountTotals::groupOf(int code)
{
    return AmountCode::totalOf(code);
}

AmountTotals amountTotals(RecordSource &amounts, double transfer, bool everyClass)
{
    const AmountFields f(amounts.schema());
    AmountTotals totals;
    const auto take = [&](qint64 recno) {
        if (amounts.isDeleted(recno))
            return;
        const Record r = amounts.read(recno);
        if (r.at(f.transfer).isNull() || r.at(f.transfer).number() != transfer || r.at(f.state).number() != 0)
            return;
        const int code = int(r.at(f.code).number());
        if (everyClass)
            totals.addEveryClass(code, unitsOf(r.at(f.amount)));
        else
            totals.add(code, int(r.at(f.cls).number()), unitsOf(r.at(f.amount)));
    };
    if (Order *order = amounts.tag(V25::Transfer)) {
        const QByteArray wanted = encodeKey(Value(transfer));
        bool found = false;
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
    WorkArea &target = env.session.current();
    LookupTable table(env.access(), confirmed ? TransferTable::Amounts : TransferTable::WorkingAmounts);
    const AmountTotals totals = amountTotals(table.source(), transfer);
    for (int i = 0; i < 8; ++i) {
        if (totals.units[i] == 0)
            continue;
        const int field = target.fieldIndex(kTotals[i]);
        if (field < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(kTotals[i].toUpper()));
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

struct Unlock {
    RecordSource &source;
    ~Unlock() { source.unlock(); }
};

} // namespace

void write_v25(TransferEnv &env, double transfer)
{
    WorkArea &perSum = env.session.area(QStringLiteral("ListPerSum"));
    const AmountFields pf(perSum.schema());
    Record amountRow;
    for (const Field &f : perSum.schema())
        amountRow << Value::empty(f.valueType());
    const Value amount = env.vars.value(QStringLiteral("pr05"));
    amountRow[pf.transfer] = Value(0);
    amountRow[pf.code] = Value(AmountCode::Transfer);
    amountRow[pf.cls] = Value(0);
    amountRow[pf.amount] = Value::currency(unitsOf(amount));
    amountRow[pf.beforeRounding] = Value::currency(unitsOf(amount));
    amountRow[pf.percent] = Value(0.0, 6);
    amountRow[pf.state] = Value(0);
    perSum.append(amountRow);

    LookupTable table(env.access(), TransferTable::WorkingAmounts);
    RecordSource &v25 = table.source();
    const AmountFields f(v25.schema());
    const auto rowFor = [&](const Record &from) {
        Record r;
        for (const Field &field : v25.schema())
            r << Value::empty(field.valueType());
        r[f.transfer] = Value(transfer, 0);
        r[f.code] = from.at(pf.code);
        r[f.cls] = from.at(pf.cls);
        r[f.amount] = Value::currency(unitsOf(from.at(pf.amount)));
        r[f.beforeRounding] = Value::currency(unitsOf(from.at(pf.beforeRounding)));
        r[f.percent] = Value(from.at(pf.percent).number(), 6);
        r[f.state] = Value(0);
        return r;
    };
    const auto ownRow = [&](const Record &r) {
        return !r.at(f.transfer).isNull() && r.at(f.transfer).number() == transfer && r.at(f.cls).number() == 0
            && r.at(f.state).number() == 0;
    };
    const auto isFree = [&](const Record &r) { return r.at(f.state).number() == 1; };

    // The transfer's class-0 rows, which the first step frees; they join the free rows.
    std::vector<qint64> own;
    for (const qint64 recno : rowsWithKey(v25, V25::Transfer, transfer)) {
        if (ownRow(v25.read(recno)))
            own.push_back(recno);
    }
    // The older free rows as the claims meet them: lowest record first, through the tag v25__99
    // (by a walk without it), one at a time, since other workstations take and free rows meanwhile.
    Order *freeRows = v25.tag(V25::State);
    const QByteArray freeKey = encodeKey(Value(1));
    OrderPosition at;
    qint64 walked = 0;
    bool started = false;
    const auto nextOlder = [&]() -> qint64 {
        if (freeRows) {
            bool found = false;
            at = started ? freeRows->next(at) : freeRows->seek(freeKey, &found);
            started = true;
            for (; !at.atEnd() && at.key == freeKey; at = freeRows->next(at)) {
                if (!v25.isDeleted(at.recno) && !std::binary_search(own.begin(), own.end(), at.recno))
                    return at.recno;
            }
            return 0;
        }
        while (++walked <= v25.recordCount()) {
            if (!v25.isDeleted(walked) && isFree(v25.read(walked)))
                return walked;
        }
        return 0;
    };
    qint64 older = nextOlder();

    size_t nextOwn = 0;
    std::vector<bool> kept(own.size(), false);
    for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
        if (perSum.source().isDeleted(r))
            continue;
        const Record values = rowFor(perSum.source().read(r));
        bool stored = false;
        while (!stored && (nextOwn < own.size() || older != 0)) {
            if (older == 0 || (nextOwn < own.size() && own[nextOwn] < older)) {
                // A row the transfer had: freed and claimed again at once, so rewritten in place.
                const qint64 recno = own[nextOwn];
                kept[nextOwn++] = true;
                if (v25.read(recno) != values) {
                    lockOrFail(v25, recno);
                    Unlock unlock{v25};
                    v25.write(recno, values);
                }
                stored = true;
                continue;
            }
            const qint64 recno = older;
            older = nextOlder();
            if (!v25.lockRecord(recno))
                continue;
            Unlock unlock{v25};
            // Another workstation may have taken it since it was seen.
            if (v25.isDeleted(recno) || !isFree(v25.read(recno)))
                continue;
            v25.write(recno, values);
            stored = true;
        }
        if (!stored)
            v25.append(values);
    }
    for (size_t i = 0; i < own.size(); ++i) {
        if (kept[i])
            continue;
        lockOrFail(v25, own[i]);
        Unlock unlock{v25};
        v25.setValue(own[i], f.state, Value(1));
    }

    if (auto *cursor = dynamic_cast<Cursor *>(&perSum.source()))
        cursor->zap();
    else
        for (qint64 r = 1; r <= perSum.recordCount(); ++r)
            perSum.source().setDeleted(r, true);
    perSum.goTop();
}

QString read_v25(TransferEnv &env, double transfer)
{
    const Variable *mode = env.vars.find(QStringLiteral("mtekreg"));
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
        const int code = int(r.at(f.code).number());
        if (r.at(f.state).number() != 0 || r.at(f.cls).number() != 0 || !isServiceCode(code))
            continue;
        qint64 kind = kinds.find(
            [&](const Record &k) { return k.at(kindCode).number() == code && k.at(kindLive).number() == 0; });
        if (kind == 0)
            kind = kinds.find([&](const Record &k) { return k.at(kindCode).number() == code; });
        if (kind != 0)
            text += kinds.read(kind).at(kindName).text().trimmed() + u' ';
        const double amount = r.at(f.amount).number();
        if (amount > 0)
            text += QString::number(roundHalfAway(amount, 2), 'f', 2) + u' ';
    }
    return text;
}

} // namespace remit
