#include "transfers/fee_calculation.h"

#include "core/app/csfw.h"
#include "core/money/rounding.h"
#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"
#include "transfers/amount_rows.h"
#include "transfers/lookup_rows.h"
#include "transfers/reference_cache.h"
#include "transfers/tariffs.h"
#include "transfers/transfer_env.h"

#include <cmath>

namespace remit {

namespace {

// Upper case, as the variables keep their names: no case conversion per use.
const QString kRunningTotal = QStringLiteral("MTEKRES");
const QString kContract = QStringLiteral("PR12");
const QString kNominal = QStringLiteral("MNOMIN2");
const QString kPrecision = QStringLiteral("MTOCHN2");

// Money of the calculation in ten-thousandths: every rounded fee is a multiple of a unit of at
// least that size, so sums of them stay exact.
qint64 toUnits(double amount)
{
    return qint64(std::llround(roundHalfAway(amount, 4) * 10000.0));
}

double fromUnits(qint64 units)
{
    return double(units) / 10000.0;
}

double numberOf(Vars &vars, const QString &name)
{
    return vars.value(name).number();
}

// The tariffs to use: the kept ones, checked against the files, or read afresh.
const Tariffs &currentTariffs(TransferEnv &env, std::optional<Tariffs> &fresh)
{
    if (env.cache)
        return env.cache->tariffs(env);
    Schema kindSchema, gridSchema;
    std::vector<Record> kinds, grid;
    TableSnapshot::read(env.access(), QStringLiteral("v13"), &kindSchema, &kinds);
    TableSnapshot::read(env.access(), QStringLiteral("v14"), &gridSchema, &grid);
    fresh = Tariffs::build(kindSchema, kinds, gridSchema, grid);
    return *fresh;
}

class Calculation {
public:
    Calculation(TransferEnv &env, const Tariffs &tariffs, WorkArea &perSum)
        : m_env(env), m_vars(env.vars), m_tariffs(tariffs), m_context(env.evalContext()), m_perSum(perSum),
          m_fields(perSum.schema()), m_held(tariffs.grid.size(), Unknown)
    {
        m_kindView.alias = QStringLiteral("v13");
        m_kindView.schema = &tariffs.kindSchema;
        m_gridView.alias = QStringLiteral("v14");
        m_gridView.schema = &tariffs.gridSchema;
        m_alternative = env.oapp.cr_rounding == 1;
    }

    double run(double organisation, double currency)
    {
        double last = 0;
        bool contract = false;
        try {
            contract = m_vars.value(kContract).logical();
        } catch (const XbaseError &) {
            // A context without the contract flag is charged by the general grid.
        }
        for (const FeeKind &kind : m_tariffs.kinds) {
            // Stored texts cannot assign it: after a kind whose condition failed it is 0 still.
            if (!m_runningIsZero)
                m_vars.assign(kRunningTotal, Value(0.0, 0));
            m_runningIsZero = true;
            last = 0;
            try {
                last = runKind(kind, organisation, currency, contract);
            } catch (const XbaseError &) {
                // What this kind had not yet written stays unwritten; the next kind goes on.
            }
        }
        return last;
    }

private:
    enum Held : signed char { Unknown = -1, No = 0, Yes = 1 };

    bool kindHolds(const StoredText &text)
    {
        m_context.row = &m_kindView;
        return text.holds(m_context);
    }

    bool rowHolds(int index)
    {
        signed char &held = m_held[size_t(index)];
        if (held == Unknown) {
            const GridRow &row = m_tariffs.grid[size_t(index)];
            m_gridView.values = &row.row;
            m_context.row = &m_gridView;
            held = row.condition.holds(m_context) ? Yes : No;
        }
        return held == Yes;
    }

    // A live row of these rows, in this currency (any when `anyCurrency`), whose condition holds.
    bool anyHolding(const std::vector<int> &rows, bool anyCurrency, double currency)
    {
        for (const int i : rows) {
            const GridRow &r = m_tariffs.grid[size_t(i)];
            if (r.live && (anyCurrency || r.currency == currency) && rowHolds(i))
                return true;
        }
        return false;
    }

    double kindTotal(double amount, const FeeKind &kind, double nominal)
    {
        if (m_alternative)
            return P030(amount, nominal);
        return P031(amount, kind.unit != 0 ? kind.unit : nominal);
    }

    double runKind(const FeeKind &kind, double organisation, double currency, bool contract)
    {
        m_kindView.values = &kind.row;
        if (!kindHolds(kind.condition))
            return 0;
        m_context.row = &m_kindView;
        const double base = kind.base.amount(m_context).number();
        const std::vector<double> &levels = m_tariffs.levels(organisation);
        if (levels.empty())
            return 0;

        const double base6 = roundHalfAway(base, 6);
        const double precision = numberOf(m_vars, kPrecision);
        qint64 total = 0;
        double percent = 0;
        for (const double level : levels) {
            // The owner, then the currency, are chosen before any amount range is looked at.
            double owner = 0;
            if (contract && organisation != 0 && anyHolding(m_tariffs.rowsOf(kind.key, organisation, level), true, 0))
                owner = organisation;
            const std::vector<int> &rows = m_tariffs.rowsOf(kind.key, owner, level);
            const double rowCurrency = anyHolding(rows, false, currency) ? currency : 0;
            bool matched = false;
            for (const int i : rows) {
                const GridRow &r = m_tariffs.grid[size_t(i)];
                if (!r.live || r.currency != rowCurrency || base < r.from || base > r.to || !rowHolds(i))
                    continue;
                double fee = base6 * r.percent / 100.0;
                if (fee < r.minimum)
                    fee = r.minimum;
                const double unit = m_alternative || r.unit == 0 ? precision : r.unit;
                total += toUnits(P031(fee, unit));
                percent = matched ? std::max(percent, r.percent) : r.percent;
                matched = true;
            }
            if (matched)
                break;
        }

        const double running = fromUnits(total);
        m_vars.assign(kRunningTotal, Value(running, 4));
        m_runningIsZero = false;
        const double nominal = numberOf(m_vars, kNominal);
        if (m_amountRow.isEmpty()) {
            for (const Field &f : m_perSum.schema())
                m_amountRow << Value::empty(f.valueType());
        }
        Record amountRow = m_amountRow;
        amountRow[m_fields.transfer] = Value(0);
        amountRow[m_fields.code] = Value(kind.code, 0);
        amountRow[m_fields.cls] = Value(0);
        amountRow[m_fields.amount] = Value::currencyFromDouble(kindTotal(running, kind, nominal));
        amountRow[m_fields.beforeRounding] = Value::currencyFromDouble(running);
        amountRow[m_fields.percent] = Value(percent, 6);
        amountRow[m_fields.state] = Value(0);
        m_perSum.source().append(amountRow);

        double result = running;
        if (!kind.resultIsTotal) {
            m_context.row = &m_kindView;
            result = kind.result.amount(m_context).number();
        }
        m_context.row = nullptr;
        const double assigned = roundHalfAway(kindTotal(result, kind, nominal), 4);
        // The target is a variable name and nothing else (read by the closed grammar when the
        // tariffs were read); the value goes in as the four-decimal number an assignment statement
        // of it would have held.
        if (kind.variable.isEmpty())
            throw XbaseError(XbaseError::CommandNotAllowed,
                             QStringLiteral("Command is not allowed here: %1").arg(kind.target));
        m_vars.assign(kind.variable, Value(assigned, 4));
        return running;
    }

    TransferEnv &m_env;
    Vars &m_vars;
    const Tariffs &m_tariffs;
    EvalContext m_context;
    WorkArea &m_perSum;
    AmountFields m_fields;
    std::vector<signed char> m_held; // each grid row's condition, once per calculation
    RowView m_kindView, m_gridView;
    Record m_amountRow; // a blank amount row, filled in for each kind
    bool m_runningIsZero = false;
    bool m_alternative = false;
};

} // namespace

double count_tarif(TransferEnv &env, double organisation, double currency)
{
    Vars &vars = env.vars;
    for (const QString &result : {QStringLiteral("PR06"), QStringLiteral("PR07"), QStringLiteral("PR08")})
        vars.assign(result, Value(0.0, 0));
    // Without the cursor no fee could be stored; a transfer must never come out charged nothing.
    WorkArea &perSum = env.amountCursor();
    if (auto *cursor = dynamic_cast<Cursor *>(&perSum.source())) {
        cursor->zap();
    } else {
        for (qint64 r = 1; r <= perSum.recordCount(); ++r)
            perSum.source().setDeleted(r, true);
    }
    perSum.goTop();

    std::optional<Tariffs> fresh;
    const Tariffs &tariffs = currentTariffs(env, fresh);
    PrivateFrame frame(vars, {kRunningTotal});
    Calculation calculation(env, tariffs, perSum);
    return calculation.run(organisation, currency);
}

bool prov_dog(TransferEnv &env, double organisation)
{
    std::optional<Tariffs> fresh;
    return currentTariffs(env, fresh).hasContract(organisation);
}

QString find_iso(TransferEnv &env, double currency)
{
    LookupRows rows(env.session);
    const Record *row = rows.find(QStringLiteral("ListVal"), currency);
    if (!row)
        return {};
    const Value code = row->at(rows.field(QStringLiteral("ListVal"), QStringLiteral("uo_kod")));
    if (!code.isNumeric() || code.isNull())
        return {};
    return QStringLiteral("%1").arg(qint64(std::llround(code.number())), 3, 10, QLatin1Char('0'));
}

} // namespace remit
