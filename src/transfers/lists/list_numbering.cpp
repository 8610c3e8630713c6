/*
 * Hands out list, transfer and receipt numbers from stored counters and decides when the list and
 * transfer counters start again. All reads and writes of the counters go through access(), so a
 * single call to hold() changes how every later one reaches the table. find_krz compares the
 * stored control digit with the one for the current month and, if they agree, falls back on the
 * date of the newest confirmed list.
 */
#include "transfers/lists/list_numbering.h"

#include "core/app/csfw.h"
#include "core/lookups/lookup_table.h"
#include "core/money/check_digits.h"
#include "platform/xbase/index_key.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

#include <algorithm>

namespace remit {

ListNumbering::ListNumbering(TransferEnv &env) : m_env(env) {}

ListNumbering::~ListNumbering() = default;

void ListNumbering::hold()
{
    // A repeated call keeps the table already held, so callers need not know whether it was held
    // before.
    if (!m_held)
        m_held = std::make_unique<HeldParams>(m_env.access());
}

ParamsAccess ListNumbering::access() const
{
    const ParamsAccess plain{m_env.access(), &m_env.prompter, {}};
    return m_held ? m_held->access(plain) : plain;
}

double ListNumbering::orderNumberMin() const
{
    return m_env.oapp.OrderNumberMin < 1 ? 1 : m_env.oapp.OrderNumberMin;
}

double ListNumbering::orderNumberMax() const
{
    return m_env.oapp.OrderNumberMax < 1 ? 9999 : m_env.oapp.OrderNumberMax;
}

double ListNumbering::nextList()
{
    return SetVarInc(access(), Counter::Lists, 1);
}

double ListNumbering::nextTransfer()
{
    return SetVarInc(access(), Counter::Transfers, 1, CounterBounds{orderNumberMin(), orderNumberMax()});
}

std::unique_ptr<CounterHold> ListNumbering::holdTransfers() const
{
    // Uses the same bounds as nextTransfer, so numbers taken either way wrap alike. The caller
    // owns the hold and ends it by letting it go.
    return std::make_unique<CounterHold>(access(), Counter::Transfers,
                                         CounterBounds{orderNumberMin(), orderNumberMax()});
}

double ListNumbering::nextReceipt()
{
    return SetVarInc(access(), Counter::Receipts, 1);
}

void ListNumbering::restart()
{
    SetVar(access(), Counter::Lists, Value(0));
    // The counter stores the last number given: with a minimum of 500 it becomes 499 and the next
    // transfer gets 500.
    SetVar(access(), Counter::Transfers, Value(std::max(orderNumberMin() - 1, 0.0)));
}

namespace {

// The date of the newest confirmed list, annulled ones included: the last entry of the tag v20__03
// whose row is not marked deleted. Null when there is none.
QDate newestListDate(TransferEnv &env)
{
    LookupTable lists(env.access(), TransferTable::Lists);
    RecordSource &v20 = lists.source();
    const int date = lists.field(V20::Date);
    if (Order *order = v20.tag(V20::Date)) {
        // Walks back from the latest date and stops at the first row not marked deleted, so
        // usually few rows are read.
        for (OrderPosition at = order->last(); !at.atEnd(); at = order->prev(at)) {
            if (!v20.isDeleted(at.recno))
                return v20.value(at.recno, date).date();
        }
        return {};
    }
    // Without the tag every row is looked at. A null date sorts before any valid one, so the first
    // dated row replaces it.
    QDate newest;
    for (qint64 r = 1; r <= v20.recordCount(); ++r) {
        if (!v20.isDeleted(r) && v20.value(r, date).date() > newest)
            newest = v20.value(r, date).date();
    }
    return newest;
}

} // namespace

QString find_krz(TransferEnv &env)
{
    ListNumbering numbers(env);
    const QString stored = GetVar(numbers.access(), Counter::ControlDigit).text().trimmed();
    const QDate today = env.today();
    const QString digit = find_no(env.oapp.cr_Nomer_ob, today.month());
    const bool client = env.oapp.ClientMode == 1;
    const auto storeAndRestart = [&] {
        SetVar(numbers.access(), Counter::ControlDigit, Value(digit));
        numbers.restart();
        return digit;
    };
    if (stored.isEmpty())
        return client ? QString() : storeAndRestart();
    // A client installation with a stored digit always ends here, whether or not the digit has
    // changed.
    if (client || stored != digit)
        return storeAndRestart();
    const QDate newest = newestListDate(env);
    // Months are counted across years: December 2023 gives 24288 and January 2024 gives 24289, so
    // the counters restart. With no confirmed list the date is null and they are left alone.
    if (newest.isValid() && today.year() * 12 + today.month() > newest.year() * 12 + newest.month())
        numbers.restart();
    return stored;
}

} // namespace remit
