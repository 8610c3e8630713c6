#pragma once

#include "platform/xbase/session/query.h"

#include <vector>

namespace remit {

// The running aggregates of one group of a query, one slot per output column. Nulls are left out
// of every aggregate, as the query language has it; a plain column keeps the group's last value.
class GroupAccumulator {
public:
    explicit GroupAccumulator(size_t columns) : m_slots(columns) {}
    void add(size_t column, Query::Aggregate kind, const Value &value);
    Value result(size_t column, Query::Aggregate kind, const Field &field) const;

private:
    struct Slot {
        qint64 count = 0; // values that were not null
        double sum = 0;   // numbers
        qint64 units = 0; // currency, in ten-thousandths, so sums of money stay exact
        Value extreme;    // MIN or MAX so far
        QByteArray extremeKey;
        Value last;
        bool hasLast = false;
    };
    std::vector<Slot> m_slots;
};

} // namespace remit
