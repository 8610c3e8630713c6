#pragma once

#include "platform/report/report_layout.h"

#include <QHash>
#include <QList>

namespace remit {

class BandMaker;
struct EvalContext;

// The report variables of a run, held as private variables of the run's frame (declared by the
// caller): set at their resets, computed before each detail row.
class ReportVariables {
public:
    ReportVariables(const QList<ReportVariable> &variables, EvalContext &context, BandMaker &maker)
        : m_variables(variables), m_ctx(context), m_maker(maker)
    {}

    // `group` counts from 1 (the outermost); a reset of a group resets the variables of the groups
    // inside it too.
    void reset(ResetAt when, int group);
    void update();

private:
    const QList<ReportVariable> &m_variables;
    EvalContext &m_ctx;
    BandMaker &m_maker;
    QHash<QString, int> m_counted;
};

} // namespace remit
