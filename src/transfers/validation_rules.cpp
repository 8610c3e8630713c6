#include "transfers/validation_rules.h"

#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/vars.h"
#include "transfers/reference_cache.h"
#include "transfers/tariffs.h"
#include "transfers/transfer_env.h"

#include <optional>

namespace remit {

namespace {

// The rule that decides, evaluated as its text says; every failure on the way is swallowed.
void reportRule(TransferEnv &env, EvalContext &context, const Record &rule, const Schema &schema)
{
    const int message = schema.indexOf(QStringLiteral("v29__03"));
    const int command = schema.indexOf(QStringLiteral("v29__04"));
    try {
        const QString text = message >= 0 ? rule.at(message).text() : QString();
        // An empty message is no expression: nothing is shown, and no command runs after it.
        if (text.trimmed().isEmpty())
            return;
        const Value shown = evaluateExpression(text, context);
        if (shown.isText() && !shown.isNull())
            env.errMessage(shown.text());
    } catch (...) {
        return;
    }
    try {
        const QString text = command >= 0 ? rule.at(command).text() : QString();
        // Stored text from shared tables and other installations' packages: only the commands the
        // closed grammar knows run; anything else is refused before any part of it does.
        if (!text.trimmed().isEmpty())
            runCommand(context, text);
    } catch (...) {
        // A command that cannot run (a control of a dialog that is not open, text refused by the
        // grammar) leaves the rule's verdict as it is.
    }
}

} // namespace

bool check_v29(TransferEnv &env, int mode)
{
    const bool silent = mode != 0;
    std::optional<PrivateFrame> fullCheck;
    if (silent) {
        fullCheck.emplace(env.vars);
        fullCheck->set(QStringLiteral("mcheckfull"), Value(true));
    }

    std::optional<RuleSet> fresh;
    const RuleSet *rules = nullptr;
    if (env.cache) {
        rules = &env.cache->rules(env);
    } else {
        Schema schema;
        std::vector<Record> rows;
        TableSnapshot::read(env.access(), QStringLiteral("v29"), &schema, &rows);
        fresh = RuleSet::build(schema, rows);
        rules = &*fresh;
    }

    EvalContext context = env.evalContext();
    RowView view;
    view.alias = QStringLiteral("v29");
    view.schema = &rules->schema;
    context.row = &view;
    for (size_t i = 0; i < rules->rows.size(); ++i) {
        view.values = &rules->rows[i];
        if (!rules->conditions[i].holds(context))
            continue;
        if (!silent)
            reportRule(env, context, rules->rows[i], rules->schema);
        return false;
    }
    return true;
}

} // namespace remit
