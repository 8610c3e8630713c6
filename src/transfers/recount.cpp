/*
 * Charges stored transfers again and moves the list totals by what changed. It first gathers the
 * lists and their transfers, then takes one list at a time: currency values and rate, a fresh
 * cursor, and for each transfer the context, the rules, the new charge and the stored rows. The
 * steps hand data on through the variables in env, so their order matters: the context comes
 * before the rules and the charge, and the charge leaves its results in pr05 to pr08. A transfer
 * that fails the rules does not end the run; a list that fails its checks does.
 */
#include "transfers/recount.h"

#include "core/app/prompter.h"
#include "core/lookups/lookup_table.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/fee_calculation.h"
#include "transfers/keyed_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/recount_cursor.h"
#include "transfers/reference_cache.h"
#include "transfers/transfer_context.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/validation_rules.h"

#include <optional>

namespace remit {

namespace {

const QString kNotice = QStringLiteral("Идет пересчет тарифов...");

// The record lock of a row another writer keeps past the retry time stops the recount.
void setState(RecordSource &transfers, qint64 recno, int field, int state)
{
    // A row already in the wanted state is neither locked nor written, so another user's lock on
    // it does not stop the recount here.
    if (transfers.value(recno, field).number() == state)
        return;
    if (!transfers.lockRecord(recno))
        throw XbaseError(XbaseError::RecordInUseByAnother,
                         QStringLiteral("Record is in use by another user (%1, %2).").arg(transfers.name()).arg(recno));
    transfers.setValue(recno, field, Value(state));
    transfers.unlock();
}

// Bound to the scope, so the notice also goes away on an early return or an exception.
struct Notice {
    Prompter &prompter;
    explicit Notice(Prompter &p) : prompter(p) { prompter.showNotice(kNotice); }
    ~Notice() { prompter.clearNotice(); }
};

} // namespace

double recount_tarif(TransferEnv &callerEnv, double list, bool *stopped)
{
    // Set to true only by the two early returns below, so a caller can tell a -1 that stopped at a
    // list from a -1 for refused transfers.
    if (stopped)
        *stopped = false;
    // The cache pointer is set in a copy, so the caller's env is not left pointing at
    // operationCache once this function has ended. A cache the caller brought is used as it is.
    TransferEnv env = callerEnv;
    ReferenceCache operationCache;
    if (!env.cache)
        env.cache = &operationCache;
    Notice notice(env.prompter);
    SelectGuard keepSelection(env.session);

    WorkArea &lists = env.session.area(QStringLiteral("ListSpis"));
    const qint64 current = lists.eof() ? 0 : lists.recno();
    std::vector<qint64> marked;
    // Above 0, `list` only selects this branch: its value is not looked up, and the row ListSpis
    // stands on is taken. At the end of the file there is no such row, so nothing is recounted and
    // the result is 0.
    if (list > 0) {
        if (current != 0)
            marked.push_back(current);
    } else {
        const int flag = lists.fieldIndex(V20::Marked);
        for (const qint64 recno : lists.visibleRecnos()) {
            if (lists.source().value(recno, flag).number() > 0)
                marked.push_back(recno);
        }
    }

    // The tables stay open for the whole recount; what it calls finds them in the session.
    const TableAccess access = env.access();
    LookupTable transfers(access, TransferTable::WorkingTransfers);
    LookupTable amounts(access, TransferTable::WorkingAmounts);
    LookupTable addresses(access, TransferTable::Addresses);
    LookupTable accounts(access, QStringLiteral("v08"));
    LookupTable banks(access, QStringLiteral("v03"));
    LookupTable organisations(access, QStringLiteral("v07"));
    LookupTable codedLists(access, QStringLiteral("v11"));
    RecordSource &v21 = transfers.source();
    const int stateField = transfers.field(V21::State), keyField = transfers.field(V21::Key);

    // The transfers of the lists, and their amount rows read in one pass when there are many of
    // them: walking the tags for every transfer of a large recount costs more than all its other
    // work, while one pass over a large table costs more than the tags of a single list.
    std::vector<std::vector<qint64>> listRows;
    qint64 transferCount = 0;
    // All lists are gone through before the first is charged, because the total count decides how
    // amount rows are found. listRows runs parallel to marked: the same index means the same list.
    for (const qint64 recno : marked) {
        std::vector<qint64> rows;
        for (const qint64 t :
             rowsWithKey(v21, V21::List, lists.source().value(recno, lists.fieldIndex(V20::Key)).number())) {
            if (v21.value(t, stateField).number() <= 1)
                rows.push_back(t);
        }
        transferCount += qint64(rows.size());
        listRows.push_back(std::move(rows));
    }
    std::optional<AmountRowIndex> amountRows;
    // With 100 transfers the index is built when the table has fewer than 4000 rows; with 100000
    // rows it takes more than 2500 transfers.
    if (transferCount * 40 > amounts.source().recordCount())
        amountRows.emplace(amounts.source());
    LookupRows lookups(env.session);
    TransferContext context(env.vars);
    double result = 0;
    bool refused = false;
    for (size_t m = 0; m < marked.size(); ++m) {
        const qint64 recno = marked[m];
        lists.go(recno);
        const ContextList head = ContextList::fromRow(lists.record(), lists.schema());
        setCurrencyValues(env, lookups, head.currency, head.feeCurrency);
        // Only the length after trimming is tested here. Lists handled before this one keep their
        // new charges when the recount stops.
        if (lists.value(V20::AccountNumber).text().trimmed().size() != 28) {
            env.errMessage(QStringLiteral("Счет отправителя не соответствует IBAN!"));
            if (stopped)
                *stopped = true;
            return -1;
        }
        if (setTodaysRate(env, head.currency) < 0) {
            env.errMessage(QStringLiteral("Установите курсы валют!"));
            if (stopped)
                *stopped = true;
            return -1;
        }

        // Rows are added in the order of `rows`, so rows[i] is record i + 1 of s21; the reads and
        // setTotals below rely on it.
        RecountCursor s21(env.session);
        const std::vector<qint64> &rows = listRows[m];
        for (const qint64 t : rows) {
            const Record row = v21.read(t);
            const double key = row.at(keyField).number();
            s21.add(row, v21.schema(), amountRows ? amountRows->totals(key) : amountTotals(amounts.source(), key));
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const ContextTransfer transfer = s21.transfer(qint64(i) + 1);
            setStoredContext(env, lookups, ContextSetter::Recount, head, transfer);
            // A refused transfer keeps its amount rows and its share of the list totals as they
            // were; only its state is touched.
            if (!check_v29(env)) {
                setState(v21, rows[i], stateField, TransferState::Incomplete);
                refused = true;
                continue;
            }
            count_tarif(env, head.sender, head.currency);
            AmountTotals now;
            // The names stand in the order of AmountTotals::units and of the list totals below.
            // Whole ten-thousandths make the comparison exact, free of floating-point noise.
            const char *names[4] = {"pr05", "pr06", "pr07", "pr08"};
            for (int k = 0; k < 4; ++k)
                now.units[k] =
                    Value::currencyFromDouble(env.vars.value(QString::fromLatin1(names[k])).number()).currencyUnits();
            // Kept apart from the sum because changes can cancel out: a fee up by 10000 and VAT
            // down by 10000 give a difference of 0, yet both totals must be stored.
            bool differs = false;
            qint64 difference = 0;
            for (int k = 0; k < 4; ++k) {
                differs = differs || now.units[k] != transfer.totals.units[k];
                difference += now.units[k] - transfer.totals.units[k];
            }
            if (differs) {
                // After a refusal the sum no longer matters, as -1 is returned, but later
                // transfers are still charged and stored.
                if (!refused)
                    result += double(difference) / 10000.0;
                const QString totals[4] = {V20::SumAmounts, V20::SumFees, V20::SumServices, V20::SumVat};
                for (int k = 0; k < 4; ++k) {
                    // The list total is moved, not summed afresh: a fee going from 20000 to 25000
                    // units takes a total of 12.30 to 12.80.
                    const qint64 change = now.units[k] - transfer.totals.units[k];
                    if (change != 0)
                        lists.replace(
                            totals[k],
                            Value(roundHalfAway(lists.value(totals[k]).number() + double(change) / 10000.0, 2), 2));
                }
                s21.setTotals(qint64(i) + 1, now);
            }
            if (amountRows)
                write_v25(env, transfer.key, *amountRows);
            else
                write_v25(env, transfer.key);
            // Set last, so an exception while the amount rows are stored leaves the state as it
            // was.
            setState(v21, rows[i], stateField, TransferState::Ready);
        }
    }
    if (current != 0)
        lists.go(current);
    return refused ? -1 : roundHalfAway(result, 4);
}

} // namespace remit
