/*
 * Makes the C++ helper procedures callable by name from stored expressions. Each register function
 * adds lambdas that unpack the arguments, build table, parameter or evaluator access from the
 * evaluation context of that very call, and wrap the result in a Value. Nothing of a session is
 * kept between calls, so one registry can serve different sessions. The services go into one
 * shared constant object, which the lambdas that need it hold on to.
 */
#include "core/money/helper_procedures.h"

#include "core/lookups/account_lookup.h"
#include "core/lookups/coded_list_checks.h"
#include "core/lookups/currency_lookup.h"
#include "core/lookups/postal_code_check.h"
#include "core/money/amount_words.h"
#include "core/money/check_digits.h"
#include "core/money/format_helpers.h"
#include "core/money/params_counters.h"
#include "core/money/rounding.h"
#include "core/money/transfer_message.h"

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/xbase_error.h"

#include <memory>

namespace remit {

namespace {

// A procedure that needs tables ends in the "no table open" error when the context has no session,
// before the pointer is dereferenced.
DataSession &sessionOf(const EvalContext &c)
{
    if (!c.session)
        throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open in the current work area."));
    return *c.session;
}

// Builds the table access anew for each call, so a changed `mbasepath` counts from the next call
// on. A missing, non-text or blank variable leaves the default directory, and a text is trimmed
// first.
TableAccess tablesOf(const EvalContext &c)
{
    QString base = QStringLiteral("BASE\\");
    if (c.vars) {
        if (const Variable *v = c.vars->find(QStringLiteral("mbasepath"));
            v && v->value.isText() && !v->value.text().trimmed().isEmpty())
            base = v->value.text().trimmed();
    }
    return TableAccess{sessionOf(c), base};
}

// A stored expression sees the selected area and the variables, never the caller's locals or a row
// the caller was evaluating against.
ExpressionEvaluator evaluatorFor(const EvalContext &c)
{
    // The context is captured by copy and copied again for every run, so clearing fields here
    // leaves the caller's context as it was, and one run does not inherit the fields another has
    // set.
    return [c](const QString &text) mutable {
        EvalContext inner = c;
        inner.locals = nullptr;
        // GetVar selects the parameter's own row before it evaluates. An area left over from the
        // caller would stand beside that selection, so it is cleared.
        inner.area = nullptr;
        inner.row = nullptr;
        inner.queryRow = nullptr;
        inner.inQuery = false;
        return evaluateExpression(text, inner);
    };
}

// Sets no held table, so a procedure called by name opens v12 for itself and closes it again.
// Without a session it throws before any parameter is looked for.
ParamsAccess paramsOf(const EvalContext &c, const HelperServices &services)
{
    return ParamsAccess{tablesOf(c), services.prompter, evaluatorFor(c)};
}

// The fallback covers an absent argument only. A given one is passed on without a range check,
// which is left to the procedure called.
int intArg(const Args &a, int i, int fallback)
{
    if (!a.has(i))
        return fallback;
    return a.integer(i);
}

// Lets a null through because NumToStr counts it as 0, and turns away other non-numeric values
// before NumToStr asks them for a number.
void requireNumberOrNull(const Args &a, int i)
{
    if (!a[i].isNull() && !a[i].isNumeric())
        a.invalid();
}

// The lambdas copy the shared pointer, not the reference `s`, so the services live as long as the
// registry that holds the lambdas.
void registerParameters(FunctionRegistry &r, const std::shared_ptr<const HelperServices> &s)
{
    r.add(QStringLiteral("GetVar"), 1, 1,
          [s](EvalContext &c, const Args &a) { return GetVar(paramsOf(c, *s), a.text(0)); });
    r.add(QStringLiteral("SetVar"), 1, 2, [s](EvalContext &c, const Args &a) {
        // With the name alone it writes the variable of that name that the caller sees.
        Value value;
        if (a.has(1)) {
            value = a[1];
        } else {
            // Without variables in the context there is nothing to read the value from, so the
            // call fails before v12 is opened.
            if (!c.vars)
                throw XbaseError(XbaseError::VariableNotFound,
                                 QStringLiteral("Variable '%1' is not found.").arg(a.text(0).trimmed()));
            value = c.vars->value(a.text(0).trimmed());
        }
        return Value(SetVar(paramsOf(c, *s), a.text(0), value));
    });
    r.add(QStringLiteral("SetVarInc"), 2, 4, [s](EvalContext &c, const Args &a) {
        if (a.size() == 3)
            a.invalid(); // the bounds come both or not at all
        // Two arguments leave the counter unbounded; with four, the third is the minimum and the
        // fourth the maximum.
        std::optional<CounterBounds> bounds;
        if (a.size() == 4)
            bounds = CounterBounds{a.number(2), a.number(3)};
        return Value(SetVarInc(paramsOf(c, *s), a.text(0), a.number(1), bounds), 0);
    });
    // Asks for no tables itself, so numbers, dates and plain texts convert even where the context
    // has no session.
    r.add(QStringLiteral("DeTrans"), 2, 2,
          [](EvalContext &c, const Args &a) { return DeTrans(a.text(0), a.text(1), evaluatorFor(c)); });
    r.add(QStringLiteral("find_no"), 2, 2,
          [](EvalContext &, const Args &a) { return Value(find_no(a.text(0), a.integer(1))); });
}

void registerFormatting(FunctionRegistry &r, const std::shared_ptr<const HelperServices> &s)
{
    // The first argument goes over unconverted, since fun02 treats texts, numbers and other values
    // differently.
    r.add(QStringLiteral("fun02"), 1, 2,
          [](EvalContext &, const Args &a) { return Value(fun02(a[0], intArg(a, 1, 10))); });
    // Tables are touched only when a currency is given, so the shorter forms work without a
    // session. A numeric second argument picks a piece through p_str_r, with 30 as the third
    // argument unless a numeric one is given; otherwise the whole text comes back. For example,
    // p025(5, 2) returns p_str_r(text, 2, 30).
    r.add(QStringLiteral("p025"), 1, 4, [](EvalContext &c, const Args &a) {
        const CurrencyWords currency = a.has(3) ? currencyWords(tablesOf(c), a[3]) : CurrencyWords{};
        const QString text = p025(a.number(0), currency);
        if (!a.has(1) || !a[1].isNumeric())
            return Value(text);
        return Value(p_str_r(text, a.integer(1), a.has(2) && a[2].isNumeric() ? a.integer(2) : 30));
    });
    // With the text alone there is nothing to pick, and it comes back unchanged.
    r.add(QStringLiteral("p_str_r"), 1, 3, [](EvalContext &, const Args &a) {
        if (!a.has(1))
            return Value(a.text(0));
        return Value(p_str_r(a.text(0), a.integer(1), intArg(a, 2, 30)));
    });
    r.add(QStringLiteral("NumToStr"), 1, 3, [](EvalContext &, const Args &a) {
        requireNumberOrNull(a, 0);
        return Value(NumToStr(a[0], intArg(a, 1, 18), intArg(a, 2, 2)));
    });
    r.add(QStringLiteral("Revers"), 1, 3,
          [](EvalContext &, const Args &a) { return Value(Revers(a[0], intArg(a, 1, 18), intArg(a, 2, 2))); });
    // A channel left out becomes a null, which ModifyColor counts as 0, so all three channels are
    // shifted.
    r.add(QStringLiteral("ModifyColor"), 2, 3,
          [](EvalContext &, const Args &a) { return Value(ModifyColor(a[0], a[1], a.has(2) ? a[2] : Value()), 0); });
    r.add(QStringLiteral("StrCorrRus"), 1, 1, [](EvalContext &, const Args &a) { return Value(StrCorrRus(a[0])); });
    r.add(QStringLiteral("FnToLg"), 1, 1, [](EvalContext &, const Args &a) { return Value(FnToLg(a.text(0))); });
    r.add(QStringLiteral("is_digit"), 1, 1, [](EvalContext &, const Args &a) { return Value(is_digit(a.text(0))); });
    // The active window is asked for at each call, not at registration, so the answer follows the
    // window of the moment. Without that service FormIsObject gets no window.
    r.add(QStringLiteral("FormIsObject"), 0, 1, [s](EvalContext &, const Args &a) {
        const std::optional<ActiveWindow> active = s->activeWindow ? s->activeWindow() : std::nullopt;
        return Value(FormIsObject(active, a.has(0) ? a.text(0) : QString()));
    });
}

// The first four checks work on their arguments alone. The other four resolve the tables first and
// so throw without a session.
void registerChecks(FunctionRegistry &r)
{
    r.add(QStringLiteral("P031"), 2, 2,
          [](EvalContext &, const Args &a) { return Value(P031(a.number(0), a.number(1))); });
    r.add(QStringLiteral("P030"), 2, 2,
          [](EvalContext &, const Args &a) { return Value(P030(a.number(0), a.number(1))); });
    r.add(QStringLiteral("check_unn"), 1, 1, [](EvalContext &, const Args &a) { return Value(check_unn(a.text(0))); });
    r.add(QStringLiteral("check_sch"), 1, 1, [](EvalContext &, const Args &a) { return Value(check_sch(a.text(0))); });
    r.add(QStringLiteral("check_maska"), 2, 2,
          [](EvalContext &c, const Args &a) { return Value(check_maska(tablesOf(c), a.integer(0), a.text(1))); });
    r.add(QStringLiteral("is_budget"), 1, 1,
          [](EvalContext &c, const Args &a) { return Value(is_budget(tablesOf(c), a.text(0))); });
    r.add(QStringLiteral("check_kateg"), 1, 1,
          [](EvalContext &c, const Args &a) { return Value(check_kateg(tablesOf(c), a.number(0))); });
    // The last argument is read as a double and cut to a 64-bit whole number, so 12.9 is passed as
    // 12.
    r.add(QStringLiteral("check_np"), 5, 5, [](EvalContext &c, const Args &a) {
        return Value(check_np(tablesOf(c), a.integer(0), a.text(1), a.text(2), a.text(3), qint64(a.number(4))));
    });
}

void registerMessages(FunctionRegistry &r)
{
    r.add(QStringLiteral("mess_write"), 2, 2,
          [](EvalContext &, const Args &a) { return Value(mess_write(a.text(0), a.text(1))); });
    // The second and third arguments are accepted but not read. The fourth chooses the part
    // returned: the number 2 gives the note, any other value the text. Without it the result is
    // true whatever the message holds.
    r.add(QStringLiteral("mess_read"), 1, 4, [](EvalContext &, const Args &a) {
        const MessageParts parts = mess_read(a.text(0));
        if (!a.has(3))
            return Value(true);
        return Value(a[3].isNumeric() && a[3].number() == 2 ? parts.note : parts.text);
    });
    // The tables are resolved once, before the message is changed, so all look-ups of one call use
    // the same directory, and a session is needed even if no code is looked up.
    r.add(QStringLiteral("mess_change"), 3, 3, [](EvalContext &c, const Args &a) {
        const TableAccess tables = tablesOf(c);
        return Value(
            mess_change(a.text(0), a.text(1), a.text(2), [&](const QString &code) { return find_kp(tables, code); }));
    });
    r.add(QStringLiteral("mess_lavit"), 1, 1,
          [](EvalContext &, const Args &a) { return Value(mess_lavit(a.text(0))); });
    r.add(QStringLiteral("find_kp"), 1, 1,
          [](EvalContext &c, const Args &a) { return Value(find_kp(tablesOf(c), a.text(0))); });
    r.add(QStringLiteral("v04_n"), 1, 1, [](EvalContext &c, const Args &a) { return Value(v04_n(tablesOf(c), a[0])); });
    r.add(QStringLiteral("v04_id"), 1, 1,
          [](EvalContext &c, const Args &a) { return Value(v04_id(tablesOf(c), a[0]), 0); });
    r.add(QStringLiteral("find_mfo"), 1, 1,
          [](EvalContext &c, const Args &a) { return Value(find_mfo(tablesOf(c), a.text(0))); });
}

} // namespace

// Takes the services by value and moves them into the shared object, so later changes to the
// caller's own structure do not reach the registered procedures. What the prompter points to must
// outlive the registry's use.
void registerHelperProcedures(FunctionRegistry &registry, HelperServices services)
{
    const auto shared = std::make_shared<const HelperServices>(std::move(services));
    registerParameters(registry, shared);
    registerFormatting(registry, shared);
    registerChecks(registry);
    registerMessages(registry);
}

// Built on the first call and shared from then on; callers get a constant reference and cannot add
// to it. The services are the defaults, so GetVar gives an empty text for an unknown name without
// a notice, and FormIsObject sees no window.
const FunctionRegistry &sharedHelperFunctions()
{
    static const FunctionRegistry registry = [] {
        FunctionRegistry r;
        registerHelperProcedures(r);
        return r;
    }();
    return registry;
}

} // namespace remit
