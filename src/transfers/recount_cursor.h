#pragma once

#include "transfers/amount_rows.h"
#include "transfers/transfer_context.h"

namespace remit {

class DataSession;
class WorkArea;

// The cursor s21 that each recount and import check builds afresh in the session: the transfers
// being checked, with their four texts empty and the eight totals of their amount rows.
class RecountCursor {
public:
    explicit RecountCursor(DataSession &session);

    // A transfer row (working or staged layout; fields taken by name) with its totals.
    qint64 add(const Record &transfer, const Schema &schema, const AmountTotals &totals);
    ContextTransfer transfer(qint64 recno) const;
    // The first four totals anew, as the recount found them.
    void setTotals(qint64 recno, const AmountTotals &totals);
    WorkArea &area() const { return *m_area; }

private:
    WorkArea *m_area;
    QList<int> m_totals;
    const Schema *m_from = nullptr; // the layout rows were last added from, and where its fields go
    QList<int> m_sources;
    QList<int> m_transferFields;
};

} // namespace remit
