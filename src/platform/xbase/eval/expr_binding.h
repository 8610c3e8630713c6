#pragma once

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/record_source.h"
#include "platform/xbase/session/query.h"
#include "platform/xbase/session/work_area.h"

#include <QString>

namespace remit {

// Expression text bound to the table engine: index keys, record filters, LOCATE conditions and
// the conditions and amounts of queries. Compiling happens here, once; the functions returned
// evaluate the compiled form for each row.

// The key function of a tag on `expression` over rows of `schema`: unqualified names and names
// qualified by `alias` read the row being keyed. A key sees the row and the functions of `base`,
// never variables or other areas, because a tag outlives the procedure that built it. Throws
// ExprSyntaxError, or the evaluation error of the key on a blank row, so a key that cannot work
// is refused before any tag is built.
KeyFunction compileKeyFunction(const QString &expression, const Schema &schema, const QString &alias,
                               const EvalContext &base, const char *codec = "windows-1251");
// The table engine's KeyBinder: the key of a stored tag, with the built-in functions; an empty
// function when the expression cannot be evaluated.
KeyFunction expressionKeyBinder(const QString &expression, const Schema &schema, const char *codec);
// The same with the program's procedures as well (the registry must outlive the tables).
std::function<KeyFunction(const QString &, const Schema &, const char *)>
keyBinderWith(const FunctionRegistry *functions);

// INDEX ON key TAG name: builds (or rebuilds) the tag on the area's source and puts it in force.
Order *indexOn(EvalContext &context, WorkArea &area, const QString &key, const QString &tag, bool descending = false);

// A condition on the row of the area it is given (a filter, a LOCATE): unqualified names read that
// area first. The context's session, variables and functions are used at each row, so they must
// outlive the condition. A null result counts as false; a result that is not logical throws.
AreaCondition compileAreaCondition(const QString &condition, const EvalContext &base);
// SET FILTER TO: an empty condition removes the filter. Throws for text that is not a condition.
void setFilter(EvalContext &context, WorkArea &area, const QString &condition);
// LOCATE FOR: the first row (in the present order and filter) that meets the condition.
bool locate(EvalContext &context, WorkArea &area, const QString &condition);

// True when the text is a logical expression over the area: it compiles, and on the area's
// present row (blank values at the end of the table) it evaluates without error to a logical.
bool isValidCondition(const QString &condition, WorkArea &area, const EvalContext &base);

// Query fragments stored as text: names read the sources of the running query first; texts
// compare padded with blanks, as inside queries.
RowCondition compileRowCondition(const QString &condition, const EvalContext &base);
RowExpr compileRowExpression(const QString &expression, const EvalContext &base);

} // namespace remit
