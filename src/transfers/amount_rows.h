#pragma once

#include "platform/xbase/schema.h"

#include <QHash>
#include <QString>

#include <vector>

namespace remit {

class RecordSource;
struct TransferEnv;

// Where the fields of an amount row stand in a table or cursor of the v25 layout.
struct AmountFields {
    int transfer, code, cls, amount, beforeRounding, percent, state;
    // Throws FieldNotFound when the layout lacks one of them.
    explicit AmountFields(const Schema &schema);
};

// The eight totals of a transfer in ten-thousandths: amount, fee, extra services and VAT of its
// class-0 rows, then the same of the rows of other classes (v21__50 ... v21__57).
struct AmountTotals {
    qint64 units[8] = {};
    int regularRows = 0; // how many class-0 rows were added (every row, when every class counts)

    // As inf_v25 adds: class 0 to the first four, any other class to the last four.
    void add(int code, int cls, qint64 amount)
    {
        units[(cls == 0 ? 0 : 4) + groupOf(code)] += amount;
        regularRows += cls == 0;
    }
    // As the import check adds: every class to the first four.
    void addEveryClass(int code, qint64 amount)
    {
        units[groupOf(code)] += amount;
        ++regularRows;
    }
    static int groupOf(int code);
    bool operator==(const AmountTotals &) const = default;
};

// The totals of the live rows (v25__99 = 0, no deletion mark) of `transfer` in an amount table,
// found through its tag v25__01, or by a walk when it has none. With `everyClass` every row adds to
// the first four totals, whatever its class.
AmountTotals amountTotals(RecordSource &amounts, double transfer, bool everyClass = false);

// inf_v25: adds the transfer's live amount rows of v25_ (of v25 when `confirmed`) into the eight
// totals v21__50 ... v21__57 of the current row of the area that is selected; the caller has set
// them to 0. The table is the session's area of that name when open, else opened for the call.
void inf_v25(TransferEnv &env, double transfer, bool confirmed = false);

// write_v25, right after the fee calculation of the same transfer: adds the transfer-amount row
// (code 0, class 0, pr05, percent 0) to ListPerSum, frees the transfer's class-0 rows of v25_
// (rows of other classes stay), stores each row of ListPerSum in the first free row of v25_ (lowest
// record first, so the rows just freed are candidates) or in a new one, and empties ListPerSum.
//
// The rows come out as that order of steps leaves them, written with as few changes as it allows:
// a row the transfer keeps is rewritten in place (and not at all when its values stay the same),
// an older free row is claimed under its lock as any free row is, and only rows left over are freed.
void write_v25(TransferEnv &env, double transfer);

// The amount rows of a table by their transfer key, and its free rows, read in one pass over the
// rows: for an operation that reads and stores the rows of many transfers (the recount), where
// walking the tags for each transfer would cost more than the rest of its work. Rows other
// workstations add or free after the pass are not seen; every row is read again before it is used,
// and a free row is still claimed under its lock.
class AmountRowIndex {
public:
    explicit AmountRowIndex(RecordSource &amounts);
    RecordSource &source() const { return m_source; }
    // The rows that had this transfer key, in record order.
    const std::vector<qint64> &rowsOf(double transfer) const;
    // The totals of the transfer's live rows, as amountTotals() adds them.
    AmountTotals totals(double transfer, bool everyClass = false) const;

private:
    friend void write_v25(TransferEnv &env, double transfer, AmountRowIndex &index);
    RecordSource &m_source;
    QHash<qint64, std::vector<qint64>> m_rows;
    std::vector<qint64> m_free; // in record order
};

// write_v25 over the rows the index knows, keeping it up to date.
void write_v25(TransferEnv &env, double transfer, AmountRowIndex &index);

// read_v25: the extra services of the transfer for the list printout: for each live class-0 row
// whose code is no amount, fee or VAT code, in index order, the trimmed name of the live fee kind of
// that code (of any kind of that code when none is live), a blank, and the amount with two decimals
// and a blank when it is above 0. Reads v25_ while the printout's mtekreg is 0, else v25.
QString read_v25(TransferEnv &env, double transfer);

} // namespace remit
