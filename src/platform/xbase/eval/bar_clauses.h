#pragma once

#include <QString>

namespace remit {

// The clauses a menu row adds to its bar's definition, in the menu notation of the platform:
//
//   KEY ALT+F4 [, "label"]    the shortcut and the text shown for it
//   SKIP [FOR condition]      the bar is disabled while the condition holds (always without FOR)
//   PICTURE expression        the picture file's name
//   MESSAGE expression        the status-bar text
//
// in any order, each at most once. Anything else is refused (CommandNotAllowed), so a row's
// clauses never run as code. Expression parts are kept as text for the menu layer to evaluate
// when it needs them.
struct BarClauses {
    QString key;      // as written, upper-cased: "ALT+F4", "CTRL+N"
    QString keyLabel; // the label's expression text, empty when not given
    bool skip = false;
    QString skipFor; // the condition's text, empty with a plain SKIP
    QString picture; // expression text
    QString message; // expression text
};

// Throws ExprSyntaxError or XbaseError(CommandNotAllowed).
BarClauses parseBarClauses(const QString &text);

} // namespace remit
