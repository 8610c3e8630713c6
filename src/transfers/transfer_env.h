#pragma once

#include "core/lookups/lookup_table.h"
#include "platform/os/paths.h"
#include "platform/xbase/eval/eval_context.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace remit {

class CSFW;
class Clock;
class DataSession;
class FunctionRegistry;
class Prompter;
class ReferenceCache;
class Vars;
class WorkArea;

// What every transfer operation reaches: the data session of the window it runs from (with the
// lookup cursors and ListPerSum of that window), the program's variables and procedures, the
// application object, whom to tell, the clock and the program's folders.
struct TransferEnv {
    DataSession &session;
    Vars &vars;
    const FunctionRegistry *functions = nullptr; // null: the built-in functions alone
    CSFW &oapp;
    Prompter &prompter;
    const Clock &clock;
    Paths paths;
    // The caption of the window the operation runs from, for the warning boxes; "ВНИМАНИЕ!" when empty.
    QString windowCaption;
    // Fee kinds, grid and rules kept between calculations, checked against the files at each one.
    // Without it every calculation reads the tables afresh.
    ReferenceCache *cache = nullptr;

    // The base directory as the shared tables are opened from ("BASE\" unless mbasepath says otherwise).
    QString basePath() const;
    TableAccess access() const { return TableAccess{session, basePath()}; }
    // The path of a base table as the program writes it: BASE\name.dbf.
    QString basePathOf(const QString &table) const { return basePath() + table + QStringLiteral(".dbf"); }
    // The context stored expressions are evaluated in: the session, the variables, the procedures,
    // oapp and the clock.
    EvalContext evalContext() const;
    QDate today() const;
    QDateTime now() const;
    // The session's cursor ListPerSum, found by its last area number first: the fee calculation and
    // the storing of its rows ask for it for every transfer. Throws AliasNotFound without it.
    WorkArea &amountCursor() const;
    // The warning box of the application object (exclamation icon, OK), with the window's caption.
    void errMessage(const QString &text) const;
    // An information box with its own caption.
    void infoMessage(const QString &text, const QString &caption) const;
};

} // namespace remit
