#pragma once

#include "core/errors/error_handler.h"
#include "core/errors/error_handler_trace.h"

#include <exception>
#include <functional>

namespace remit {

// The global error handler as installed for the run. Every operation the user starts (a menu
// choice, a button, a key) runs behind a boundary; an error that no code on the way catches stops
// there, goes to Err_Proc, and the user chooses:
// - OK abandons the failed operation and returns to the event loop. Going on with the statement
//   after the failing one, as the older program did, would write without the lock that failed and
//   hand out numbers twice, so the rest of the operation never runs.
// - Cancel ends the program at once: no exit questions, no deletion of work files.
// An error raised while the handler itself runs is never handed to it again.
//
// It is the one global of the error handling, as the platform's ON ERROR is: errors arrive from any
// depth, where no context can be passed down.
class ErrorBoundary {
public:
    using QuitFunction = std::function<void()>;

    // Installs the handler; `quit` ends the program (a test passes its own).
    static void install(ErrorHandlerContext context, QuitFunction quit);
    static void uninstall();
    static bool isInstalled();
    // The installed context, for filling in what exists only later (the application object, the
    // variables, the prompter). Null when none is installed.
    static ErrorHandlerContext *context();

    // Runs `work` as one operation named `routine`. True when it ran to its end; false when an
    // error stopped it and the user chose OK (after Cancel the quit function has run). Without an
    // installed handler the error goes on to the caller.
    static bool run(const QString &routine, const std::function<void()> &work);

    // For a catch block at an event boundary: hands the error being caught to the handler. `where`
    // names the event when no traced routine reports a name of its own. Without an installed
    // handler, or while the handler runs, the error goes to the error stream and the operation is
    // abandoned.
    static ErrorChoice handleCurrentException(const QString &where);

    // The five values of the run time for the error `error`, with the trace of where it was thrown.
    static ErrorReport reportOf(std::exception_ptr error, const RoutineTrace &trace, const QString &where);
};

} // namespace remit
