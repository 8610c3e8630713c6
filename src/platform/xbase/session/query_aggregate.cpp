/*
 * Folds the rows of a group into per-column slots and then turns each slot into an output value.
 * add() is called for each row and result() reads the slot afterwards without changing it. The
 * aggregate kind is not stored, so both calls must name the same kind for a column.
 */
#include "platform/xbase/session/query_aggregate.h"

#include "platform/xbase/index_key.h"
#include "platform/xbase/session/field_value.h"

namespace remit {

void GroupAccumulator::add(size_t column, Query::Aggregate kind, const Value &value)
{
    Slot &s = m_slots[column];
    if (kind == Query::Aggregate::None) {
        s.last = value;
        s.hasLast = true;
        return;
    }
    if (value.isNull())
        return;
    ++s.count;
    switch (kind) {
    case Query::Aggregate::Sum:
    case Query::Aggregate::Avg:
        // Money is added as integers: ten values of 0.10 are ten times 1000 units, exactly 10000,
        // where a double would drift.
        if (value.type() == Value::Type::Currency)
            s.units += value.currencyUnits();
        else
            s.sum += value.number();
        break;
    case Query::Aggregate::Min:
    case Query::Aggregate::Max: {
        // Values of one column compare the way an index orders them.
        const QByteArray key = encodeKey(value);
        const bool better = kind == Query::Aggregate::Min ? key < s.extremeKey : key > s.extremeKey;
        // The first value is taken whatever the comparison says, because extremeKey is still empty
        // and no key sorts below it for MIN.
        if (s.count == 1 || better) {
            s.extreme = value;
            s.extremeKey = key;
        }
        break;
    }
    default: break;
    }
}

Value GroupAccumulator::result(size_t column, Query::Aggregate kind, const Field &field) const
{
    const Slot &s = m_slots[column];
    const bool currency = field.type == 'Y';
    switch (kind) {
    case Query::Aggregate::None:
        if (s.hasLast)
            return s.last;
        return field.nullable ? Value::null(field.valueType()) : blankOf(field);
    case Query::Aggregate::Count: return Value(double(s.count), 0);
    case Query::Aggregate::Sum:
        // With no non-null value the sum is null, not zero, while Count gives 0.
        if (s.count == 0)
            return Value::null(field.valueType());
        // Both totals are joined: 15000 units and a sum of 0.5 give 20000 units, or 2.0000.
        if (currency)
            return Value::currency(s.units + Value::currencyFromDouble(s.sum).currencyUnits());
        return Value(s.sum + double(s.units) / 10000.0);
    case Query::Aggregate::Avg: {
        if (s.count == 0)
            return Value::null(field.valueType());
        const double total = s.sum + double(s.units) / 10000.0;
        return currency ? Value::currencyFromDouble(total / double(s.count)) : Value(total / double(s.count));
    }
    case Query::Aggregate::Min:
    case Query::Aggregate::Max: return s.count == 0 ? Value::null(field.valueType()) : s.extreme;
    }
    return {};
}

} // namespace remit
