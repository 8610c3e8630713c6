#include "transfers/amount_rows.h"

#include "core/lookups/lookup_table.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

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

} // namespace remit
