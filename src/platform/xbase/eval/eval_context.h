#pragma once

#include "platform/xbase/eval/xobject.h"
#include "platform/xbase/schema.h"

#include <QString>

namespace remit {

class Clock;
class DataSession;
class FunctionRegistry;
class Locals;
class QueryRow;
class Vars;
class WorkArea;
struct SessionSettings;

// A row given by its values rather than by a work area: the record an index key is computed for.
struct RowView {
    QString alias;
    const Schema *schema = nullptr;
    const Record *values = nullptr;
};

// Everything an expression is evaluated against. Each pointer may be null: an expression that
// needs what is missing fails with the platform's error (a name not found, no table open).
struct EvalContext {
    DataSession *session = nullptr;              // work areas: fields of the selected area, alias.field
    Vars *vars = nullptr;                        // private and public variables
    const FunctionRegistry *functions = nullptr; // null: the platform's built-in functions alone
    XObjectPtr app;                              // the application object, seen as `oapp`
    Locals *locals = nullptr;                    // set only for pasted text: its procedure's locals
    const Clock *clock = nullptr;                // null: the system clock
    const SessionSettings *settings = nullptr;   // null: the session's, else the window settings
    bool inQuery = false;                        // texts compare padded with blanks, as in a query
    WorkArea *area = nullptr;                    // the area unqualified names read; null: the selected
    const RowView *row = nullptr;                // a row that unqualified names read before any area
    const QueryRow *queryRow = nullptr;          // the sources of a running query, before any area

    EvalContext() = default;
    explicit EvalContext(DataSession *session, Vars *vars = nullptr, const FunctionRegistry *functions = nullptr)
        : session(session), vars(vars), functions(functions)
    {}

    const SessionSettings &effectiveSettings() const;
    const FunctionRegistry &registry() const;
    const Clock &effectiveClock() const;
    // The area that unqualified names and RECNO() without an alias read: `area`, else the
    // session's selected area; null when there is none.
    WorkArea *currentArea() const;
    // The open area with that alias, or null.
    WorkArea *findArea(const QString &alias) const;
    // The area an optional alias argument names; without one the current area. Throws
    // AliasNotFound / NoTableOpen.
    WorkArea &areaFor(const QString &alias) const;
};

} // namespace remit
