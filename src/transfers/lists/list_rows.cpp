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
    const std::pair<int, LookupTable *> order[] = {{WorkingTransfers, &tables.workingTransfers()},
                                                   {WorkingAmounts, &tables.workingAmounts()},
                                                   {Transfers, &tables.transfers()},
                                                   {Amounts, &tables.amounts()}};
    for (const auto &[flag, table] : order) {
        if (!(which & flag))
            continue;
        if (auto *file = dynamic_cast<Table *>(&table->source()))
            m_batches.push_back(std::make_unique<Table::Batch>(*file));
    }
}

ListHold::~ListHold()
{
    while (!m_batches.empty())
        m_batches.pop_back();
}

void ListHold::finish()
{
    // Every batch ends even when one of them reports an error; the first error is passed on.
    std::exception_ptr first;
    while (!m_batches.empty()) {
        try {
            m_batches.back()->finish();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        m_batches.pop_back();
    }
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
    if (v.isNull())
        return 0;
    if (v.type() == Value::Type::Currency)
        return v.currencyUnits();
    return Value::currencyFromDouble(v.number()).currencyUnits();
}

namespace {

int required(const Schema &schema, const QString &name)
{
    const int i = schema.indexOf(name);
    if (i < 0)
        throw XbaseError(XbaseError::FieldNotFound, QStringLiteral("Variable '%1' is not found.").arg(name.toUpper()));
    return i;
}

} // namespace

SummedAmounts::SummedAmounts(const Schema &source, const Schema &target)
    : m_code(required(source, V25::Code)), m_cls(required(source, V25::Class)), m_amount(required(source, V25::Amount)),
      m_before(required(source, V25::BeforeRounding)), m_percent(required(source, V25::Percent)), m_target(target),
      m_tKey(required(target, V25::Transfer)), m_tCode(required(target, V25::Code)),
      m_tCls(required(target, V25::Class)), m_tAmount(required(target, V25::Amount)),
      m_tBefore(required(target, V25::BeforeRounding)), m_tPercent(required(target, V25::Percent)),
      m_tState(required(target, V25::State))
{}

void SummedAmounts::add(const Record &row)
{
    const double percent = row.at(m_percent).isNull() ? 0.0 : row.at(m_percent).number();
    // Percents are kept with six decimals: rows whose percents agree there are one row.
    const qint64 millionths = std::isfinite(percent) ? std::llround(percent * 1e6) : 0;
    Sum &sum = m_sums[{wholeCode(row.at(m_code).number()), wholeCode(row.at(m_cls).number()), millionths}];
    sum.amount += unitsOf(row.at(m_amount));
    sum.beforeRounding += unitsOf(row.at(m_before));
    sum.percent = double(millionths) / 1e6;
}

std::vector<Record> SummedAmounts::rows(double transfer) const
{
    std::vector<Record> out;
    out.reserve(m_sums.size());
    for (const auto &[k, sum] : m_sums) {
        Record r;
        r.reserve(m_target.count());
        for (const Field &f : m_target)
            r << Value::empty(f.valueType());
        r[m_tKey] = Value(transfer, 0);
        r[m_tCode] = Value(std::get<0>(k));
        r[m_tCls] = Value(std::get<1>(k));
        r[m_tAmount] = Value::currency(sum.amount);
        r[m_tBefore] = Value::currency(sum.beforeRounding);
        r[m_tPercent] = Value(sum.percent, 6);
        r[m_tState] = Value(0);
        out.push_back(std::move(r));
    }
    return out;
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
    if (const auto *table = dynamic_cast<const Table *>(&source))
        return table->appendedRow().at(keyField).number();
    return source.value(recno, keyField).number();
}

void lockOrStop(RecordSource &source, qint64 recno)
{
    if (!source.lockRecord(recno))
        throw XbaseError(XbaseError::RecordInUseByAnother,
                         QStringLiteral("Record is in use by another user (%1, %2).").arg(source.name()).arg(recno));
}

} // namespace remit
