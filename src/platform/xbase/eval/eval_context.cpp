/*
 * Settles what an evaluation reads when parts of its context are null. An explicit override comes
 * first, then the session where it can supply the item, then a default or null. Only areaFor turns
 * a missing area into an error; currentArea and findArea return null, so a caller can try another
 * meaning for the name.
 */
#include "platform/xbase/eval/eval_context.h"

#include "platform/os/clock.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

const SessionSettings &EvalContext::effectiveSettings() const
{
    if (settings)
        return *settings;
    if (session)
        return session->settings();
    // Built on first use and then shared, since the returned reference must outlive the call.
    static const SessionSettings defaults = SessionSettings::window();
    return defaults;
}

const FunctionRegistry &EvalContext::registry() const
{
    return functions ? *functions : FunctionRegistry::builtins();
}

const Clock &EvalContext::effectiveClock() const
{
    static const SystemClock system;
    return clock ? *clock : system;
}

WorkArea *EvalContext::currentArea() const
{
    if (area)
        return area;
    return session ? session->selected() : nullptr;
}

WorkArea *EvalContext::findArea(const QString &alias) const
{
    // The override answers to its own alias before the session is searched.
    if (area && area->hasAlias(alias))
        return area;
    return session ? session->find(alias) : nullptr;
}

WorkArea &EvalContext::areaFor(const QString &alias) const
{
    if (alias.trimmed().isEmpty()) {
        WorkArea *a = currentArea();
        if (!a)
            throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open in the current work area."));
        return *a;
    }
    WorkArea *a = findArea(alias.trimmed());
    if (!a)
        throw XbaseError(XbaseError::AliasNotFound,
                         QStringLiteral("Alias '%1' is not found.").arg(alias.trimmed().toUpper()));
    return *a;
}

} // namespace remit
