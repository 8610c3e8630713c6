#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace remit {

class CSFW;
class Clock;
class DataSession;
class Prompter;
class Vars;

// One error as the run time hands it to the global handler.
struct ErrorReport {
    int number = 0;
    QString message;
    QString statement; // the failing statement's text, empty when unknown
    QString routine;   // the routine in which it failed
    int line = 0;
    QStringList stack; // the routines from the entry down to the failing one, outermost first
};

// The build's version record, printed in the report's first line.
struct VersionInfo {
    QString fileVersion;
    QString comments; // the release date
};

// A data session the status listing describes, with the window it belongs to.
struct ListedSession {
    QString owner;
    const DataSession *session = nullptr;
};

// What the handler reaches outside itself. Everything but the program directory may be missing.
struct ErrorHandlerContext {
    QString programDir;                             // DATA\error.dbf and TEMP\ lie under it
    const Clock *clock = nullptr;                   // the system clock when null
    Prompter *prompter = nullptr;                   // the box; without one the error goes to the error stream
    const CSFW *oapp = nullptr;                     // the operator code; its kept password never reaches a listing
    const Vars *vars = nullptr;                     // the memory listing
    std::function<QList<ListedSession>()> sessions; // the status listing's open tables
    VersionInfo version;
    std::function<void()> beep;
};

// What the user chose in the box.
enum class ErrorChoice {
    Resume, // OK: the failed operation is abandoned and the program goes on
    Quit,   // Cancel: the program ends at once, without the exit questions
};

// The global error handler Err_Proc. Writes the error's row to DATA\error.dbf (created with its
// layout when missing): the moment, the operator code (0 before a login), the report text and the
// two listings packed as gzip streams. Then it beeps and asks OK/Cancel under "Внимание!".
// An error while writing the row is never handed back to the handler: the box still comes, and the
// failure goes to the error stream.
ErrorChoice Err_Proc(const ErrorReport &error, const ErrorHandlerContext &context);

// The row only; throws what the table engine or the file system throws. Returns the new row id.
qint32 writeErrorRow(const ErrorReport &error, const ErrorHandlerContext &context);

// The report text stored in v15__04: seven fixed lines and the stack, each ending with CR LF.
QString errorReportText(const ErrorReport &error, const VersionInfo &version, const QDateTime &now);
// The box's five lines, separated by CR alone.
QString errorBoxText(const ErrorReport &error);

} // namespace remit
