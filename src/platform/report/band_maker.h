#pragma once

#include "platform/os/paths.h"
#include "platform/report/report_document.h"
#include "platform/report/report_layout.h"
#include "platform/report/text_lines.h"

#include <QList>
#include <QString>

namespace remit {

struct EvalContext;
class Value;

// A band made ready for placing: its ops relative to the band's top, its height, and the heights
// at which it may be cut when it is taller than a page (between two lines of its stretching text).
struct MadeBand {
    QList<DrawOp> ops;
    double height = 0;
    QList<double> cuts;
};

// Turns a band into what it prints for the current row: texts evaluated and broken into lines,
// stretching elements grown, pictures read.
class BandMaker {
public:
    BandMaker(EvalContext &context, const QString &programDir) : m_ctx(context), m_paths(programDir) {}

    MadeBand make(const ReportBand &band);
    Value evaluate(const QString &text);
    // A printWhen condition: empty is true; anything but a logical is "Data type mismatch.".
    bool condition(const QString &text);

private:
    QString textOf(const ReportElement &e);
    void makeText(const ReportElement &e, MadeBand &made);
    DrawOp shape(const ReportElement &e, double height);
    DrawOp picture(const ReportElement &e);

    EvalContext &m_ctx;
    Paths m_paths;
    TextMeasure m_measure;
};

} // namespace remit
