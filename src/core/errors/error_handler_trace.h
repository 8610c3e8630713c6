#pragma once

#include <QString>
#include <QStringList>

#include <source_location>

namespace remit {

// Where an error happened, as the global error handler reports it: the routines from the entry
// down to the failing one, the statement that was running and its line.
struct RoutineTrace {
    QStringList stack; // outermost first; the failing routine last
    QString routine;   // the failing routine (the last of the stack), empty when none was traced
    QString statement; // the statement marked last in that routine, empty when none was marked
    QString file;      // the source file and line of that statement (or of the routine's start)
    int line = 0;

    bool isEmpty() const { return stack.isEmpty(); }
};

// One level of the routine stack for the lifetime of a C++ scope. C++ keeps no names of the
// calling routines at run time, so the routines that matter to a support engineer declare
// themselves; an error that escapes them is reported with the stack as it stood where it was
// thrown, although the scopes have unwound by the time the handler sees the error.
//
//     RoutineScope routine("frmAdminMain.AddNew");
//     routine.step("REPLACE v09__99 WITH 1");   // optional: names the statement and its line
//
// One thread runs the program, so the stack is kept per thread.
class RoutineScope {
public:
    explicit RoutineScope(const QString &name, std::source_location where = std::source_location::current());
    ~RoutineScope();
    RoutineScope(const RoutineScope &) = delete;
    RoutineScope &operator=(const RoutineScope &) = delete;

    // Marks the statement about to run.
    void step(const QString &statement, std::source_location where = std::source_location::current());

    // The stack as it stands now.
    static RoutineTrace current();
    // The stack as it stood when the last error that left a traced routine was thrown, and forgets
    // it; empty when no error left one since a routine last started or ended normally.
    static RoutineTrace takeEscaped();

private:
    int m_uncaught;
    size_t m_level;
};

} // namespace remit
