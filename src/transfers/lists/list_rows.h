#pragma once

#include "platform/xbase/schema.h"
#include "platform/xbase/table/table.h"
#include "transfers/lists/list_journal.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace remit {

class DataSession;
class LookupTable;
class RecordSource;
class WorkArea;
struct TransferEnv;

// The steps the list operations share: their tables, the work cursors of the receipt, the hold of
// the tables for one list's move, and the amount rows of a transfer.

// The transfer tables a list operation works on, open in the caller's session under their own
// names for its whole run (a table the session has open already is used as it is), so that what it
// calls, the reservations at the central server among them, finds them there.
class ListTables {
public:
    explicit ListTables(TransferEnv &env);
    ~ListTables();
    ListTables(const ListTables &) = delete;
    ListTables &operator=(const ListTables &) = delete;

    LookupTable &workingLists() const { return *m_tables[0]; }
    LookupTable &workingTransfers() const { return *m_tables[1]; }
    LookupTable &workingAmounts() const { return *m_tables[2]; }
    LookupTable &lists() const { return *m_tables[3]; }
    LookupTable &transfers() const { return *m_tables[4]; }
    LookupTable &amounts() const { return *m_tables[5]; }

private:
    std::vector<std::unique_ptr<LookupTable>> m_tables;
};

// The work cursors s21 and s25 of a confirmation or an annulment: empty copies of the layouts of
// v21 and v25, filled with what the receipt lists, and closed when the operation ends.
class WorkCursors {
public:
    WorkCursors(TransferEnv &env, ListTables &tables);
    ~WorkCursors();
    WorkCursors(const WorkCursors &) = delete;
    WorkCursors &operator=(const WorkCursors &) = delete;

    WorkArea &s21() const { return *m_s21; }
    WorkArea &s25() const { return *m_s25; }

private:
    DataSession &m_session;
    WorkArea *m_s21 = nullptr;
    WorkArea *m_s25 = nullptr;
};

// The tables of one list's move, held for the list's time: a batch of changes on each (its file
// lock, its index written once; Table::Batch), taken always in the order working transfers, working
// amounts, confirmed transfers, confirmed amounts, so that workstations moving lists at once wait
// for each other rather than lock each other out. Nothing that shows a box may run while it is held.
class ListHold {
public:
    enum Tables { WorkingTransfers = 1, WorkingAmounts = 2, Transfers = 4, Amounts = 8, All = 15 };
    ListHold(ListTables &tables, int which = All);
    ~ListHold();
    ListHold(const ListHold &) = delete;
    ListHold &operator=(const ListHold &) = delete;
    // Ends the batches of the tables named (all by default), the last taken first, so that what
    // they hold back is in the file; reports what went wrong.
    void finish(int which = All);

private:
    std::vector<std::pair<int, std::unique_ptr<Table::Batch>>> m_batches;
};

// The positions 1 ... last of a positional copy.
QList<int> positionsUpTo(int last);

// Money in ten-thousandths, whatever the field's type (null counts as 0).
qint64 unitsOf(const Value &v);

// The live amount lines of a transfer added up per (code, class, percent), in that order, as the
// confirmed table keeps them: rows of `target` under the transfer key `transfer`, state 0.
std::vector<Record> summedAmountRows(const Schema &target, const std::vector<AmountLine> &lines, double transfer);

// An amount row of v25 or v25_ (its record `recno`) as a line of a plan.
AmountLine amountLineOf(const Record &row, const Schema &schema, qint64 recno);
// An amount line as a row of `target` under the transfer key `transfer` (state 0), every other
// field blank: what a work cursor of the receipt holds.
Record amountRowOf(const Schema &target, const AmountLine &line, double transfer);

// The row a list operation appended for a new list, found again when the note of its key was lost:
// the last row after `rowsBefore` that still bears the deletion mark and `matches`. 0 for none. A
// move recalls its new list only after it has noted the list's key, so a recalled row is another
// operation's: another workstation's annulment or copy may well have made a list of the same
// number, owner and creation time meanwhile.
qint64 findAppendedList(RecordSource &source, qint64 rowsBefore, const std::function<bool(const Record &)> &matches);
// The row of a unique key, whether it carries the deletion mark or not; 0 for none.
qint64 rowOfKeyEvenDeleted(RecordSource &source, const QString &field, double key);
// Two moments the program wrote, compared as the table keeps them (to the second).
bool sameMoment(const QDateTime &a, const QDateTime &b);

// The highest number among the live working lists (v20_ rows in state 0, of every user); 0 when
// there is none. Copies and annulled lists are numbered on from it.
double highestWorkingNumber(RecordSource &workingLists);

// Appends a row and gives the key the table numbered it with (the field `keyField`), without
// reading back a row that a batch still holds in its block.
double appendNumbered(RecordSource &source, const Record &row, int keyField);

// The record lock of a row another writer keeps past the retry time stops the operation.
void lockOrStop(RecordSource &source, qint64 recno);

} // namespace remit
