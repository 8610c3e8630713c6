/*
 * Recalculates the charges of imported transfers in the staging tables and tells the caller
 * whether they are accepted. For each list check_trf sets the currencies and the rate, loads the
 * transfers with their staged totals into a RecountCursor by way of inf_s25, then runs the rules
 * and the tariffs transfer by transfer. Results pass through shared state, the variables pr05 to
 * pr08 and the ListPerSum cursor, so a transfer's context must be set before its calculation and
 * its results used before the next one.
 */
#include "transfers/import_check.h"

#include "core/lookups/lookup_table.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table_copy.h"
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

#include <QFile>

namespace remit {

namespace {

const QString kInformation = QStringLiteral("Информация");

QString money2(qint64 units)
{
    // Units are ten-thousandths: 125000 becomes 12.5 and is shown as 12.50.
    return QString::number(roundHalfAway(double(units) / 10000.0, 2), 'f', 2);
}

// The staging areas and the fields the check reads, before it writes anything.
void requireStaging(DataSession &session)
{
    // Tested up front, so a missing table or field stops the check while the staging rows are
    // still untouched.
    const QList<std::pair<QString, QStringList>> needed = {
        {QStringLiteral("c20"),
         {V20::Key, V20::Sender, V20::Currency, V20::Account, V20::FeeCurrency, V20::FeeAccount, V20::Contract}},
        {QStringLiteral("c21"),
         {V21::Key, V21::List, V21::Number, V21::Account, V21::Address, V21::Flags, V21::Direction, V21::Category,
          V21::Notice, V21::Message, V21::Words, V21::DocState, V21::State}},
        {QStringLiteral("c25"),
         {V25::Transfer, V25::Code, V25::Class, V25::Amount, V25::BeforeRounding, V25::Percent, V25::State}},
    };
    for (const auto &[alias, fields] : needed) {
        const WorkArea *area = session.find(alias);
        if (!area)
            throw XbaseError(
                XbaseError::AliasNotFound,
                QStringLiteral("The staging table %1 is not open: the import check cannot run.").arg(alias));
        for (const QString &field : fields) {
            if (area->fieldIndex(field) < 0)
                throw XbaseError(XbaseError::FieldNotFound,
                                 QStringLiteral("The staging table %1 has no field %2: the import check cannot run.")
                                     .arg(alias, field.toUpper()));
        }
    }
}

qint64 unitsOf(const Value &v)
{
    // Goes through the currency type so that computed sums compare with staged totals as whole
    // numbers: 1.5 becomes 15000.
    return Value::currencyFromDouble(v.number()).currencyUnits();
}

// A copy of the computed rows for whoever looks into a refused transfer.
void keepComputedRows(TransferEnv &env)
{
    // The name is fixed and the old file is removed first, so the copy shows the latest transfer
    // refused for charges that were too low.
    const QString path = env.paths.native(QStringLiteral("TEMP\\test25.dbf"));
    QFile::remove(path);
    copyToDbase3(env.session.area(QStringLiteral("ListPerSum")).source(), path);
}

} // namespace

// Adds the staged amounts of `transfer` to the totals that row `recno` of s21 already holds. A
// second call for the same row would count them twice; check_trf adds its rows with zero totals
// first.
void inf_s25(TransferEnv &env, RecountCursor &s21, qint64 recno, double transfer)
{
    WorkArea &c25 = env.session.area(QStringLiteral("c25"));
    AmountTotals totals = amountTotals(c25.source(), transfer, true);
    const ContextTransfer now = s21.transfer(recno);
    for (int i = 0; i < 4; ++i)
        totals.units[i] += now.totals.units[i];
    s21.setTotals(recno, totals);
}

// Returns 0 when no charge falls short, otherwise the total shortfall in currency; kRuleRefused
// when a rule turned a transfer down, and -1 when a rate is missing.
double check_trf(TransferEnv &callerEnv)
{
    requireStaging(callerEnv.session);
    // The local cache is hung on a copy, so the caller's environment is not left pointing at an
    // object that ends with this call. A cache the caller brought is used as it is.
    TransferEnv env = callerEnv;
    ReferenceCache operationCache;
    if (!env.cache)
        env.cache = &operationCache;
    SelectGuard keepSelection(env.session);
    // Decides what happens to the staged charges: in a package they are kept and an excess is
    // reported, otherwise they are replaced by the calculated ones.
    const bool package = env.vars.value(QStringLiteral("mcheck")).number() == 1;

    WorkArea &c20 = env.session.area(QStringLiteral("c20"));
    WorkArea &c21 = env.session.area(QStringLiteral("c21"));
    WorkArea &c25 = env.session.area(QStringLiteral("c25"));
    RecordSource &lists = c20.source();
    RecordSource &transfers = c21.source();
    RecordSource &amounts = c25.source();
    const int stateField = c21.fieldIndex(V21::State), keyField = c21.fieldIndex(V21::Key);
    const AmountFields af(amounts.schema());

    LookupRows lookups(env.session);
    TransferContext context(env.vars);
    double result = 0;
    bool refused = false;
    for (qint64 l = 1; l <= lists.recordCount(); ++l) {
        if (lists.isDeleted(l))
            continue;
        const ContextList head = ContextList::fromRow(lists.read(l), lists.schema());
        setCurrencyValues(env, lookups, head.currency, head.feeCurrency);
        // A missing rate ends the whole check, not just this list. Changes already made to the
        // rows of earlier lists stay.
        if (setTodaysRate(env, head.currency) < 0) {
            env.errMessage(QStringLiteral("Установите курсы валют!"));
            return -1;
        }
        // A fresh cursor for each list, so its records count from 1 and run parallel to `rows`:
        // record 1 belongs to rows[0], record 2 to rows[1].
        RecountCursor s21(env.session);
        std::vector<qint64> rows;
        for (const qint64 t : rowsWithKey(transfers, V21::List, head.key)) {
            const qint64 at = s21.add(transfers.read(t), transfers.schema(), AmountTotals());
            inf_s25(env, s21, at, transfers.value(t, keyField).number());
            rows.push_back(t);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            // Held by value: its staged totals are still needed below, after the amount rows they
            // came from are marked deleted.
            const ContextTransfer transfer = s21.transfer(qint64(i) + 1);
            setStoredContext(env, lookups, ContextSetter::ImportCheck, head, transfer);
            const QString key = QString::number(wholeNumber(transfer.key));
            const qint64 staged = transfer.totals.units[1] + transfer.totals.units[2] + transfer.totals.units[3];
            if (!check_v29(env)) {
                env.infoMessage(QStringLiteral("Перевод %1 не принят!\rСумма %2 комиссия %3")
                                    .arg(key, money2(transfer.totals.units[0]), money2(staged)),
                                kInformation);
                result = kRuleRefused;
                refused = true;
                // Leaves this list's remaining transfers unchecked but goes on to the next list,
                // so one run can report refusals in several lists.
                break;
            }
            // This second pass does not refuse: a failure marks the staged transfer incomplete,
            // and its tariffs are still calculated.
            if (!check_v29(env, 1))
                transfers.setValue(rows[i], stateField, Value(TransferState::Incomplete));
            count_tarif(env, head.sender, head.currency);
            qint64 now[4];
            const char *names[4] = {"pr05", "pr06", "pr07", "pr08"};
            qint64 difference = 0;
            for (int k = 0; k < 4; ++k) {
                now[k] = unitsOf(env.vars.value(QString::fromLatin1(names[k])));
                // Sums all four differences, the transfer amount included. Staged 100.00 and 1.50
                // against calculated 100.00 and 2.00 give 5000 units, a shortfall of 0.50. A
                // charge that is too high can offset another that is too low.
                difference += now[k] - transfer.totals.units[k];
            }
            const QString charges =
                QStringLiteral("Сумма %1 комиссия %2 (%3)")
                    .arg(money2(transfer.totals.units[0]), money2(now[1] + now[2] + now[3]), money2(staged));
            if (difference > 0) {
                // After a rule refusal `result` holds kRuleRefused and must not be added to; the
                // message still appears.
                if (!refused)
                    result += double(difference) / 10000.0;
                env.infoMessage(QStringLiteral("Перевод %1 не принят!\r%2%3")
                                    .arg(key, charges, package ? QStringLiteral("!!") : QStringLiteral("!!!")),
                                kInformation);
                keepComputedRows(env);
            } else if (package && difference < 0) {
                // Too high a charge in a package is a warning: the staged rows stay and the result
                // does not change.
                env.infoMessage(
                    QStringLiteral("ВНИМАНИЕ! По переводу %1 начислена лишняя комиссия!\r%2!").arg(key, charges),
                    kInformation);
            } else if (!package) {
                // The text list's own charges give way to the tariffs'.
                for (const qint64 a : rowsWithKey(amounts, V25::Transfer, transfer.key))
                    amounts.setDeleted(a, true);
                // Holds the rows calculated for the current transfer, so they have to be copied
                // before the loop moves on.
                WorkArea &perSum = env.session.area(QStringLiteral("ListPerSum"));
                const AmountFields pf(perSum.schema());
                // Expects a record in the layout of ListPerSum and writes one in that of c25,
                // hence the two sets of field positions. Fields not assigned here stay blank.
                const auto addRow = [&](const Record &from) {
                    Record row;
                    for (const Field &f : amounts.schema())
                        row << Value::empty(f.valueType());
                    row[af.transfer] = Value(transfer.key, 0);
                    row[af.code] = from.at(pf.code);
                    row[af.cls] = from.at(pf.cls);
                    row[af.amount] = from.at(pf.amount);
                    row[af.beforeRounding] = from.at(pf.beforeRounding);
                    row[af.percent] = from.at(pf.percent);
                    row[af.state] = Value(0);
                    amounts.append(row);
                };
                for (qint64 r = 1; r <= perSum.recordCount(); ++r) {
                    if (!perSum.source().isDeleted(r))
                        addRow(perSum.source().read(r));
                }
                // The row of the transferred amount was deleted along with the charges, so it is
                // built again from the staged total, not from the calculation.
                const Value amount = Value::currency(transfer.totals.units[0]);
                Record own;
                // Laid out as a ListPerSum row because addRow reads its source through `pf`.
                for (const Field &f : perSum.schema())
                    own << Value::empty(f.valueType());
                own[pf.code] = Value(AmountCode::Transfer);
                own[pf.cls] = Value(0);
                own[pf.amount] = amount;
                own[pf.beforeRounding] = amount;
                own[pf.percent] = Value(0.0, 6);
                addRow(own);
            }
        }
    }
    // `refused` has the last word over shortfalls; rounding to 4 places clears the residue of
    // adding doubles.
    return refused ? kRuleRefused : roundHalfAway(result, 4);
}

} // namespace remit
