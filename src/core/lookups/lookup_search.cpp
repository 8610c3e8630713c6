/*
 * Turns typed text into wildcard passes over the code and name columns and stops on the first row
 * that matches. A pass goes through the rows before the next one starts, so a hit of an earlier
 * pass beats a row that stands higher but matches only a later one. findLookupRow runs that search
 * on a temporary area over the cursor's shared source, with its own order and filter, and returns
 * a copy of the row.
 */
#include "core/lookups/lookup_search.h"

#include "core/money/helper_procedures.h"
#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/expression.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/like_pattern.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session/data_session.h"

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

QList<Pass> passesFor(LookupRule rule, const QString &typed)
{
    const QString t = typed.trimmed().toUpper();
    switch (rule) {
    case LookupRule::CodeOrName:
        // The untrimmed text is tested, so a leading blank sends digits to the name search. A
        // typed 12 gives *12* and finds the codes 112 and 120.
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
    if (typed.isEmpty() || typed.front().isSpace())
        return false;
    const QString t = typed.trimmed();
    static const QRegularExpression plain(QStringLiteral("^(0|-?[1-9][0-9]*)$"));
    // The ten characters include a minus sign, and -0 does not pass the pattern.
    return t.size() <= 10 && plain.match(t).hasMatch();
}

QString lookupCodeText(const Value &code)
{
    if (code.isNull())
        return {};
    // Whole-number text lets a stored 12.0 match a typed 12.
    if (code.isNumeric())
        return QString::number(qint64(roundHalfAway(code.number(), 0)));
    return code.text().trimmed();
}

bool searchLookup(WorkArea &rows, LookupRule rule, const QString &typed, const LookupColumns &columns)
{
    if (!typed.trimmed().isEmpty()) {
        for (const Pass &pass : passesFor(rule, typed)) {
            const int field = pass.subject == Subject::Code ? columns.code : columns.name;
            // A column the rows do not have carries index -1, and its passes are skipped.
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
    rows.goBottom();
    // One step past the last row reaches the end; with no rows the area is there already.
    if (!rows.eof())
        rows.skip(1);
    return false;
}

AreaCondition lookupFilter(const QString &expression, DataSession *session, Vars *vars)
{
    // The expression is copied, but `session` and `vars` are held as pointers and must outlive the
    // condition.
    return [expression, session, vars](const WorkArea &area) {
        EvalContext context(session, vars, &sharedHelperFunctions());
        context.area = const_cast<WorkArea *>(&area);
        const Value v = evaluateExpression(expression, context);
        return v.logical() || (v.isNumeric() && v.number() != 0);
    };
}

LookupHit findLookupRow(DataSession &session, Vars *vars, const QString &cursor, LookupRule rule, const QString &typed,
                        const QString &filter, const LookupFieldNames &names)
{
    WorkArea &source = session.area(cursor);
    const int key = source.fieldIndex(names.key);
    // The key order a field's copy is kept in; the tag is the one a field adds to a cursor it
    // searches in place.
    static const QString keyOrder = QStringLiteral("IX_ID");
    WorkArea view(source.alias(), source.sharedSource(), &session.settings());
    if (key >= 0) {
        // The tag goes on the shared source and is not removed here, so a later call finds it and
        // skips the build.
        if (!source.source().tag(keyOrder))
            source.source().addTag(keyOrder, [key](const Record &row) { return encodeKey(row.at(key)); });
        view.setOrder(keyOrder);
    }
    if (!filter.trimmed().isEmpty())
        view.setFilter(lookupFilter(filter, &session, vars));
    // Order and filter are set first, so the top is the first row by key that passes the filter.
    view.goTop();
    LookupHit hit;
    const LookupColumns columns{view.fieldIndex(names.code), view.fieldIndex(names.name)};
    if (!searchLookup(view, rule, typed, columns))
        return hit;
    hit.found = true;
    hit.row = view.record();
    // Without a key column the row still counts as found, with key 0.
    hit.key = key >= 0 ? int(roundHalfAway(hit.row.at(key).number(), 0)) : 0;
    return hit;
}

} // namespace remit
