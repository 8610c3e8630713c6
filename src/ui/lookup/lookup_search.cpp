/*
 * Finds a row of a lookup cursor from typed text. searchLookup() has passesFor() turn the text and
 * the rule into patterns, tries them in order on the code or the name column, and leaves the
 * cursor on the match or past its end. lookupFilter() stands apart: it wraps an expression text as
 * a row condition, which the selector sets on its view.
 */
#include "ui/lookup/lookup_search.h"

#include "core/money/helper_procedures.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/like_pattern.h"

#include <QList>
#include <QRegularExpression>

namespace remit {

namespace {

enum class Subject { Code, Name };

// One pass over the rows: which column, trimmed (and the name in capitals), must match the pattern.
struct Pass {
    Subject subject;
    QString pattern;
};

// The order is the priority: for TextCode, "ab" gives AB, then AB* on the code, then AB* on the
// name, so an exact code wins over a longer one that stands above it.
QList<Pass> passesFor(LookupRule rule, const QString &typed)
{
    const QString t = typed.trimmed().toUpper();
    switch (rule) {
    case LookupRule::CodeOrName:
        if (isPlainInteger(typed))
            return {{Subject::Code, u'*' + t + u'*'}};
        return {{Subject::Name, u'*' + t + u'*'}};
    case LookupRule::TextCode: return {{Subject::Code, t}, {Subject::Code, t + u'*'}, {Subject::Name, t + u'*'}};
    case LookupRule::WholeKey: return {{Subject::Code, t}, {Subject::Name, t}};
    }
    return {};
}

} // namespace

bool isPlainInteger(const QString &typed)
{
    // A leading space makes the text a name, while trailing spaces are trimmed away. So "12 " and
    // "-12" are numbers, "007" and " 12" are not.
    if (typed.isEmpty() || typed.front().isSpace())
        return false;
    const QString t = typed.trimmed();
    static const QRegularExpression plain(QStringLiteral("^(0|-?[1-9][0-9]*)$"));
    return t.size() <= 10 && plain.match(t).hasMatch();
}

QString lookupCodeText(const Value &code)
{
    if (code.isNull())
        return {};
    // Numeric codes are compared as whole numbers without decimals, so 12.0 matches a typed 12.
    if (code.isNumeric())
        return QString::number(qint64(roundHalfAway(code.number(), 0)));
    return code.text().trimmed();
}

bool searchLookup(WorkArea &rows, LookupRule rule, const QString &typed, const LookupColumns &columns)
{
    if (!typed.trimmed().isEmpty()) {
        for (const Pass &pass : passesFor(rule, typed)) {
            const int field = pass.subject == Subject::Code ? columns.code : columns.name;
            // A cursor without this column skips the pass, and the other passes still run.
            if (field < 0)
                continue;
            const bool isName = pass.subject == Subject::Name;
            const QString pattern = pass.pattern;
            const bool found = rows.locate([field, isName, pattern](const WorkArea &area) {
                const Value v = area.value(field);
                const QString text = isName ? v.text().trimmed().toUpper() : lookupCodeText(v);
                return likeMatch(pattern, text);
            });
            if (found)
                return true;
        }
    }
    // Blank text and a failed search both end past the last row. An empty cursor is already there
    // after goBottom() and must not be skipped further.
    rows.goBottom();
    if (!rows.eof())
        rows.skip(1);
    return false;
}

// The text is copied into the condition, but the session and the variables are held by pointer and
// must outlive it. A non-zero number counts as true, like a logical true.
AreaCondition lookupFilter(const QString &expression, DataSession *session, Vars *vars)
{
    return [expression, session, vars](const WorkArea &area) {
        EvalContext context(session, vars, &sharedHelperFunctions());
        context.area = const_cast<WorkArea *>(&area);
        const Value v = evaluateExpression(expression, context);
        return v.logical() || (v.isNumeric() && v.number() != 0);
    };
}

} // namespace remit
