/*
 * Stands between the operations a user starts and Err_Proc. run opens a RoutineScope around the
 * work; an exception leaving it reaches handleCurrentException, which fetches the trace, has
 * reportOf build the report, calls Err_Proc and then, on Quit, the quit function. All of it works
 * on the single record behind installed(), which is empty until install is called.
 */
#include "core/errors/error_handler_boundary.h"

#include "platform/xbase/xbase_error.h"

#include <QTextStream>

#include <new>
#include <optional>

namespace remit {

namespace {

// One installation; `busy` is true while Err_Proc runs for it.
struct Installed {
    ErrorHandlerContext context;
    ErrorBoundary::QuitFunction quit;
    bool busy = false;
};

std::optional<Installed> &installed()
{
    static std::optional<Installed> handler;
    return handler;
}

// Clears the busy mark however the handler leaves.
class BusyMark {
public:
    explicit BusyMark(bool &busy) : m_busy(busy) { m_busy = true; }
    // Sets false instead of restoring the earlier value, so a mark may be made only while the flag
    // is clear; a nested one would end the outer mark early.
    ~BusyMark() { m_busy = false; }

private:
    bool &m_busy;
};

} // namespace

void ErrorBoundary::install(ErrorHandlerContext context, QuitFunction quit)
{
    installed() = Installed{std::move(context), std::move(quit), false};
}

void ErrorBoundary::uninstall()
{
    installed().reset();
}

bool ErrorBoundary::isInstalled()
{
    return installed().has_value();
}

// Points into the installed record, so changes made through it count for the next error. It must
// not be kept past uninstall.
ErrorHandlerContext *ErrorBoundary::context()
{
    return installed() ? &installed()->context : nullptr;
}

// `error` must not be null, as rethrowing a null pointer is undefined.
ErrorReport ErrorBoundary::reportOf(std::exception_ptr error, const RoutineTrace &trace, const QString &where)
{
    ErrorReport report;
    try {
        std::rethrow_exception(error);
    } catch (const XbaseError &e) {
        report.number = e.number();
        // Has to stand before std::exception, its base class, or lack of memory would be reported
        // as 1098.
        report.message = e.message();
    } catch (const std::bad_alloc &) {
        report.number = 43;
        report.message = QStringLiteral("There is not enough memory to complete this operation.");
    } catch (const std::exception &e) {
        report.number = 1098; // the platform's number for an error the program raises itself
        report.message = QString::fromUtf8(e.what());
    } catch (...) {
        report.number = 1098;
        report.message = QStringLiteral("Unknown error.");
    }
    report.stack = trace.stack;
    report.routine = trace.routine;
    report.statement = trace.statement;
    report.line = trace.line;
    // Code that names no routine of its own failed right inside the event.
    if (report.routine.isEmpty() || (trace.stack.size() <= 1 && !where.isEmpty())) {
        // With an empty trace, `where` becomes both the routine and the only stack level. A trace
        // of two or more levels that names its routine is kept as it is.
        report.routine = where;
        report.stack << where;
    }
    return report;
}

ErrorChoice ErrorBoundary::handleCurrentException(const QString &where)
{
    const std::exception_ptr error = std::current_exception();
    // The scopes the exception passed through have already ended by now, so the trace they left is
    // asked for first and the current one only when there is none.
    RoutineTrace trace = RoutineScope::takeEscaped();
    if (trace.isEmpty())
        trace = RoutineScope::current();
    const ErrorReport report = reportOf(error, trace, where);

    std::optional<Installed> &handler = installed();
    if (!handler || handler->busy) {
        QTextStream(stderr) << "Error " << report.number << ": " << report.message << " (" << report.routine << ")"
                            << Qt::endl;
        return ErrorChoice::Resume;
    }
    ErrorChoice choice;
    {
        BusyMark mark(handler->busy);
        choice = Err_Proc(report, handler->context);
    }
    // The mark is already cleared here, so an error raised while quitting can reach the handler
    // again.
    if (choice == ErrorChoice::Quit && handler->quit)
        handler->quit();
    return choice;
}

bool ErrorBoundary::run(const QString &routine, const std::function<void()> &work)
{
    if (!isInstalled()) {
        RoutineScope scope(routine);
        work();
        return true;
    }
    try {
        // Inside the try block, so that the scope has ended before the catch block asks for the
        // escaped trace.
        RoutineScope scope(routine);
        work();
        return true;
    } catch (...) {
        handleCurrentException(routine);
        return false;
    }
}

} // namespace remit
