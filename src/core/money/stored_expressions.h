#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/value.h"

#include <QString>

namespace remit {

class DataSession;
class FunctionRegistry;
class Paths;
class Prompter;

// A stored condition (a menu row's, a fee kind's, a tariff row's, a rule's), evaluated in the
// caller's context: an empty or blank text is true without evaluation; a logical result is the
// answer; any other result, and any error on the way, is false. Errors are swallowed: nothing is
// shown or logged.
bool check_usl(EvalContext &context, const QString &text);

// A stored amount: a number or currency result comes back unchanged and unrounded (a currency
// stays currency); any other result, any error, and an empty text (which is no expression) give
// the number 0. Errors are swallowed as in check_usl.
Value check_sum(EvalContext &context, const QString &text);

// Makes both callable by name from stored text.
void registerStoredExpressionProcedures(FunctionRegistry &registry);

// Appends the text of the template file to the output file through the one-row memo cursor
// `frmemo` (its column `txt`): an open cursor of that name is reused and left open, else one is
// made for the call. A missing output file is created empty. A missing template shows the wait
// window "Форма <template> не описана" and writes nothing. The selected area is kept. Both names
// are paths as the program writes them. Throws XbaseError when the output cannot be written.
void pechat(DataSession &session, const Paths &paths, Prompter &prompter, const QString &templateName,
            const QString &output);

} // namespace remit
