/*
 * Keeps the running values of a report in the evaluator's own variables: reset() assigns start
 * values through m_ctx.vars, and update() reads each value back, combines it with the current row
 * and assigns the result. Both share m_counted, which holds the rows taken since a variable's last
 * reset. Variables are handled in list order, so an expression sees the new values of those listed
 * before it.
 */
#include "platform/report/report_variables.h"

#include "platform/report/band_maker.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>

namespace remit {

void ReportVariables::reset(ResetAt when, int group)
{
    for (const ReportVariable &v : m_variables) {
        bool due = false;
        switch (when) {
        case ResetAt::Report:
            due = true; // the start of the run sets every variable
            break;
        case ResetAt::Page: due = v.reset == ResetAt::Page; break;
        // A reset of group 2 takes in variables of groups 2 and 3, while one of group 1 keeps its
        // value.
        case ResetAt::Group: due = v.reset == ResetAt::Group && v.resetGroup >= group; break;
        }
        if (!due)
            continue;
        Value start = v.initial.isEmpty() ? Value(0) : m_maker.evaluate(v.initial);
        m_ctx.vars->assign(v.name, start);
        m_counted[v.name] = 0;
    }
}

void ReportVariables::update()
{
    for (const ReportVariable &v : m_variables) {
        const Value current = m_ctx.vars->value(v.name);
        int &seen = m_counted[v.name];
        switch (v.calculation) {
        case Calculation::None: m_ctx.vars->assign(v.name, m_maker.evaluate(v.value)); break;
        case Calculation::Count: m_ctx.vars->assign(v.name, Value(current.number() + 1, 0)); break;
        case Calculation::Sum: {
            const Value add = m_maker.evaluate(v.value);
            if (!add.isNumeric())
                throw XbaseError(XbaseError::DataTypeMismatch, QStringLiteral("Data type mismatch."));
            // The total keeps the larger number of decimals: 1.5 plus 2.25 is held with two.
            const int decimals = std::max(current.decimals(), add.decimals());
            m_ctx.vars->assign(v.name, Value(current.number() + add.number(), decimals));
            break;
        }
        case Calculation::Min:
        case Calculation::Max: {
            const Value next = m_maker.evaluate(v.value);
            const bool better =
                v.calculation == Calculation::Min ? next.number() < current.number() : next.number() > current.number();
            // The first row after a reset replaces the start value whatever it is; otherwise the
            // minimum of 5 and 8 would stay at an initial 0.
            if (seen == 0 || better)
                m_ctx.vars->assign(v.name, next);
            break;
        }
        }
        ++seen;
    }
}

} // namespace remit
