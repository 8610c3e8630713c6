/*
 * Runs the layout once to count its pages and again for the preview, in that order, because the
 * preview needs the total in last_page.
 */
#include "core/logs/prn_sps.h"

#include "core/app/config.h"
#include "platform/report/report_output.h"
#include "platform/xbase/eval/vars.h"

namespace remit {

void prn_sps(ReportOutput &output, const EvalContext &context, const QString &programDir, int mode)
{
    Q_UNUSED(mode);
    ReportJob job{QStringLiteral("rep04w"), context};
    const int pages = output.countPages(job);
    // A context without variables still gets its preview, only without the total.
    if (job.context.vars)
        job.context.vars->assign(QStringLiteral("last_page"), Value(pages));
    PreviewOptions options;
    options.allowPrint = true;
    options.askPrinter = Configuration::load(programDir).printPreviewAsksPrinter();
    output.preview(job, options);
}

} // namespace remit
