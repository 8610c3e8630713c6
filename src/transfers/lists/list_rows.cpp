/*
 * Carries out the table work behind the list operations: opening and closing the tables, holding
 * them during a move, building amount rows and finding rows again. ListTables comes first, because
 * WorkCursors copies its layouts from the open tables and ListHold opens its batches on them.
 * Amounts travel as AmountLine values: amountLineOf reads a row into a line, and summedAmountRows
 * or amountRowOf writes lines back as rows. Field positions in those rows are looked up by name,
 * so a table lacking a field stops the operation with an exception.
 */
#include "transfers/lists/list_rows.h"

#include "core/lookups/lookup_table.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/create_dbf.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <cmath>

namespace remit {

ListTables::ListTables(TransferEnv &env)
{
    // The accessors in the header pick tables by fixed index, so this order of names must match
    // them: lists() is m_tables[3], the fourth name here.
    const TableAccess access = env.access();
    for (const QString &name :
         {TransferTable::WorkingLists, TransferTable::WorkingTransfers, TransferTable::WorkingAmounts,
          TransferTable::Lists, TransferTable::Transfers, TransferTable::Amounts})
        m_tables.push_back(std::make_unique<LookupTable>(access, name));
}

ListTables::~ListTables()
{
    // Closed in the reverse order of their opening.
    while (!m_tables.empty())
        m_tables.pop_back();
}

WorkCursors::WorkCursors(TransferEnv &env, ListTables &tables) : m_session(env.session)
{
    m_s25 = &create_dbf(env.session, env.paths, tables.amounts().area().alias(), QStringLiteral("s25"), 1);
    m_s21 = &create_dbf(env.session, env.paths, tables.transfers().area().alias(), QStringLiteral("s21"), 1);
}

WorkCursors::~WorkCursors()
{
    m_session.close(QStringLiteral("s21"));
    m_session.close(QStringLiteral("s25"));
}

ListHold::ListHold(ListTables &tables, int which)
{
    // The array, not the caller's mask, fixes the order of taking: Amounts | WorkingTransfers (9)
    // still takes working transfers first.
    const std::pair<int, LookupTable *> order[] = {{WorkingTransfers, &tables.workingTransfers()},
                                                   {WorkingAmounts, &tables.workingAmounts()},
                                                   {Transfers, &tables.transfers()},
                                                   {Amounts, &tables.amounts()}};
    for (const auto &[flag, table] : order) {
        if (!(which & flag))
            continue;
        // Only a source that is a Table can carry a batch; another kind of source is passed over
        // and gets no hold here.
        if (auto *file = dynamic_cast<Table *>(&table->source()))
            m_batches.emplace_back(flag, std::make_unique<Table::Batch>(*file));
    }
}

ListHold::~ListHold()
{
    // Popped one by one because std::vector does not promise the order in which it destroys its
    // elements.
    while (!m_batches.empty())
        m_batches.pop_back();
}

// Can be called in stages: finish(Transfers | Amounts) ends amounts, then transfers, and leaves
// the working tables held until a later call or the destructor.
void ListHold::finish(int which)
{
    // Every batch ends even when one of them reports an error; the first error is passed on.
    std::exception_ptr first;
    for (auto it = m_batches.rbegin(); it != m_batches.rend(); ++it) {
        if (!(it->first & which) || !it->second)
            continue;
        try {
            it->second->finish();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        // Dropped even after a failed finish, so a later call does not try the same batch again.
        it->second.reset();
    }
    std::erase_if(m_batches, [](const auto &b) { return !b.second; });
    if (first)
        std::rethrow_exception(first);
}

QList<int> positionsUpTo(int last)
{
    QList<int> positions;
    for (int p = 1; p <= last; ++p)
        positions << p;
    return positions;
}

qint64 unitsOf(const Value &v)
{
    // Currency is taken as whole units without passing through a double; other types are
    // converted, so a numeric 12.5 gives 125000.
    if (v.isNull())
        return 0;
    if (v.type() == Value::Type::Currency)
        return v.currencyUnits();
    return Value::currencyFromDouble(v.number()).currencyUnits();
}

namespace {

int required(const Schema &schema, const QString &name)
{
    // Checked here because callers use the result directly as an index, where -1 would be out of
    // range.
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

} // namespace

std::vector<Record> summedAmountRows(const Schema &target, const std::vector<AmountLine> &lines, double transfer)
{
    struct Sum {
        qint64 amount = 0, beforeRounding = 0;
        double percent = 0;
    };
    // The map's key order gives the order of the rows. Two live lines of code 3, class 1, percent
    // 0.5 with amounts 100000 and 250000 share the key (3, 1, 500000) and become one row of
    // 350000. With no live line the result is empty.
    std::map<std::tuple<int, int, qint64>, Sum> sums;
    for (const AmountLine &line : lines) {
        if (!line.live)
            continue;
        // Percents are kept with six decimals: rows whose percents agree there are one row.
        const qint64 millionths = std::isfinite(line.percent) ? std::llround(line.percent * 1e6) : 0;
        Sum &sum = sums[{line.code, line.cls, millionths}];
        sum.amount += line.amount;
        sum.beforeRounding += line.beforeRounding;
        // Taken from the rounded key, so it is the same whichever line of the group comes last.
        sum.percent = double(millionths) / 1e6;
    }
    const int key = required(target, V25::Transfer), code = required(target, V25::Code),
              cls = required(target, V25::Class), amount = required(target, V25::Amount),
              before = required(target, V25::BeforeRounding), percent = required(target, V25::Percent),
              state = required(target, V25::State);
    std::vector<Record> out;
    out.reserve(sums.size());
    for (const auto &[k, sum] : sums) {
        Record r;
        r.reserve(target.count());
        // Blank values of the right type come first, so that fields not set below still hold
        // something valid.
        for (const Field &f : target)
            r << Value::empty(f.valueType());
        r[key] = Value(transfer, 0);
        r[code] = Value(std::get<0>(k));
        r[cls] = Value(std::get<1>(k));
        r[amount] = Value::currency(sum.amount);
        r[before] = Value::currency(sum.beforeRounding);
        r[percent] = Value(sum.percent, 6);
        r[state] = Value(0);
        out.push_back(std::move(r));
    }
    return out;
}

AmountLine amountLineOf(const Record &row, const Schema &schema, qint64 recno)
{
    AmountLine line;
    line.recno = recno;
    line.live = row.at(required(schema, V25::State)).number() == 0;
    line.code = wholeCode(row.at(required(schema, V25::Code)).number());
    line.cls = wholeCode(row.at(required(schema, V25::Class)).number());
    line.amount = unitsOf(row.at(required(schema, V25::Amount)));
    line.beforeRounding = unitsOf(row.at(required(schema, V25::BeforeRounding)));
    const Value &percent = row.at(required(schema, V25::Percent));
    line.percent = percent.isNull() ? 0.0 : percent.number();
    return line;
}

// Unlike summedAmountRows, it gives one row per line and does not look at line.live; leaving out
// dead lines is up to the caller.
Record amountRowOf(const Schema &target, const AmountLine &line, double transfer)
{
    Record r;
    r.reserve(target.count());
    for (const Field &f : target)
        r << Value::empty(f.valueType());
    r[required(target, V25::Transfer)] = Value(transfer, 0);
    r[required(target, V25::Code)] = Value(line.code);
    r[required(target, V25::Class)] = Value(line.cls);
    r[required(target, V25::Amount)] = Value::currency(line.amount);
    r[required(target, V25::BeforeRounding)] = Value::currency(line.beforeRounding);
    r[required(target, V25::Percent)] = Value(line.percent, 6);
    r[required(target, V25::State)] = Value(0);
    return r;
}

qint64 findAppendedList(RecordSource &source, qint64 rowsBefore, const std::function<bool(const Record &)> &matches)
{
    // With rowsBefore 40 and 43 records, rows 43, 42 and 41 are tried. The mark is tested first,
    // so `matches` sees deleted rows only.
    for (qint64 r = source.recordCount(); r > rowsBefore && r >= 1; --r) {
        if (source.isDeleted(r) && matches(source.read(r)))
            return r;
    }
    return 0;
}

qint64 rowOfKeyEvenDeleted(RecordSource &source, const QString &field, double key)
{
    const int f = required(source.schema(), field);
    const auto holds = [&](qint64 r) {
        const Value v = source.value(r, f);
        return !v.isNull() && v.number() == key;
    };
    // Tries the row whose number equals the key, which spares the scan when they coincide. The
    // range and whole-number tests come before the cast, and the row's own key must still agree.
    if (key >= 1 && key <= double(source.recordCount()) && key == std::floor(key) && holds(qint64(key)))
        return qint64(key);
    for (qint64 r = source.recordCount(); r >= 1; --r) {
        if (holds(r))
            return r;
    }
    return 0;
}

bool sameMoment(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Measures distance, not equal clock seconds: 12:00:00.900 and 12:00:01.100 are the same
    // moment, while a gap of exactly 1000 ms is not.
    return std::llabs(a.msecsTo(b)) < 1000;
}

double highestWorkingNumber(RecordSource &workingLists)
{
    const int state = required(workingLists.schema(), V20::State),
              number = required(workingLists.schema(), V20::Number);
    double highest = 0;
    for (qint64 r = 1; r <= workingLists.recordCount(); ++r) {
        if (workingLists.isDeleted(r) || workingLists.value(r, state).number() != 0)
            continue;
        highest = std::max(highest, workingLists.value(r, number).number());
    }
    return highest;
}

double appendNumbered(RecordSource &source, const Record &row, int keyField)
{
    const qint64 recno = source.append(row);
    // Must follow the append directly, since appendedRow() is the table's copy of the row just
    // added.
    if (const auto *table = dynamic_cast<const Table *>(&source))
        return table->appendedRow().at(keyField).number();
    return source.value(recno, keyField).number();
}

void lockOrStop(RecordSource &source, qint64 recno)
{
    // On return the lock is held, and nothing here releases it.
    if (!source.lockRecord(recno))
        throw XbaseError(XbaseError::RecordInUseByAnother,
                         QStringLiteral("Record is in use by another user (%1, %2).").arg(source.name()).arg(recno));
}

} // namespace remit
