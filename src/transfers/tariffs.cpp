/*
 * Prepares fee kinds, grid rows and validation rules once, so that later calculations evaluate
 * compiled expressions and find rows by key. Tariffs::build sorts the kinds, then files the
 * position of each grid row under its kind, organisation and level. From that, levels lists the
 * levels that count for an organisation, and rowsOf gives the rows at one of them as positions in
 * grid. A stored text that fails does not throw: as a condition it does not hold, as an amount it
 * is zero.
 */
#include "transfers/tariffs.h"

#include "platform/xbase/eval/command.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/xbase_error.h"

#include <algorithm>
#include <cmath>

namespace remit {

namespace {

// Keys are doubles in the tables; rounding to the nearest integer makes 2.9999999 and 3 the same
// key.
qint64 whole(double v)
{
    return qint64(std::llround(v));
}

// Finds columns by name and throws for a missing one, so a table of the wrong layout fails even
// when it has no rows. It keeps a reference, so the schema must outlive it.
struct Columns {
    explicit Columns(const Schema &schema) : schema(schema) {}
    int at(const char *name) const
    {
        const int i = schema.indexOf(QString::fromLatin1(name));
        if (i < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(QString::fromLatin1(name).toUpper()));
        return i;
    }
    const Schema &schema;
};

// Null counts as 0, so a kind or grid row whose v13__99 or v14__99 is null is taken as live.
double numberAt(const Record &r, int i)
{
    return r.at(i).isNull() ? 0.0 : r.at(i).number();
}

// The variable a fee kind's target names, read once by the grammar every assignment goes through:
// the target is assigned in a scratch scope and the one name it made is the answer.
QString targetVariable(const QString &target)
{
    Vars scratch;
    EvalContext context(nullptr, &scratch);
    try {
        assignToNamed(context, target, Value(0));
    } catch (const std::exception &) {
        return {};
    }
    QString name;
    scratch.forEach([&](const QString &n, int, const Variable &) { name = n; });
    return name;
}

} // namespace

// Leaves one of three states: empty, compiled, or filled but without an expression. holds needs
// the first and last kept apart, since an empty condition is true and an uncompilable one false;
// for amount both are zero.
StoredText::StoredText(const QString &text) : m_empty(text.trimmed().isEmpty())
{
    if (m_empty)
        return;
    try {
        m_expression = Expression::compile(text);
    } catch (const std::exception &) {
        // A text that is no expression never holds and amounts to nothing, like any failing one.
    }
}

bool StoredText::holds(EvalContext &context) const
{
    if (m_empty)
        return true;
    if (!m_expression)
        return false;
    try {
        const Value v = m_expression->evaluate(context);
        // A result that is null or not logical counts as false, so a number does not pass for a
        // condition.
        return v.type() == Value::Type::Logical && !v.isNull() && v.logical();
    } catch (...) {
        return false;
    }
}

Value StoredText::amount(EvalContext &context) const
{
    if (m_expression) {
        try {
            const Value v = m_expression->evaluate(context);
            if (v.isNumeric() && !v.isNull())
                return v;
        } catch (...) {
            // A stored amount that cannot be evaluated counts as nothing.
        }
    }
    return Value(0.0, 0);
}

Tariffs Tariffs::build(const Schema &kindSchema, const std::vector<Record> &kinds, const Schema &gridSchema,
                       const std::vector<Record> &grid)
{
    Tariffs t;
    t.kindSchema = kindSchema;
    t.gridSchema = gridSchema;

    const Columns k(kindSchema);
    const int kKey = k.at("v13__01"), kCode = k.at("v13__02"), kCond = k.at("v13__04"), kBase = k.at("v13__05"),
              kTarget = k.at("v13__06"), kSuffix = k.at("v13__07"), kUnit = k.at("v13__08"), kLive = k.at("v13__99"),
              kOrder = k.at("v13__09");
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Record &r = kinds[i];
        // Kinds that are not live are dropped here, while grid rows below are all kept and only
        // flagged.
        if (numberAt(r, kLive) != 0)
            continue;
        order.emplace_back(numberAt(r, kOrder), i);
    }
    // Kinds of equal order go in table order.
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[_, i] : order) {
        const Record &r = kinds[i];
        FeeKind kind;
        kind.key = numberAt(r, kKey);
        kind.code = numberAt(r, kCode);
        kind.condition = StoredText(r.at(kCond).text());
        kind.base = StoredText(r.at(kBase).text());
        kind.target = r.at(kTarget).text().trimmed();
        kind.variable = targetVariable(kind.target);
        const QString suffix = r.at(kSuffix).text().trimmed();
        // Without a suffix there is no expression to evaluate, and the flag tells so. A suffix of
        // "*2" would give the expression "mTekRes*2".
        kind.resultIsTotal = suffix.isEmpty();
        if (!kind.resultIsTotal)
            kind.result = StoredText(QStringLiteral("mTekRes") + suffix);
        kind.unit = numberAt(r, kUnit);
        kind.row = r;
        t.kinds.push_back(std::move(kind));
    }

    const Columns g(gridSchema);
    const int gKind = g.at("v14__02"), gCurrency = g.at("v14__03"), gLevel = g.at("v14__04"), gFrom = g.at("v14__05"),
              gTo = g.at("v14__06"), gPercent = g.at("v14__07"), gMin = g.at("v14__09"), gOrg = g.at("v14__11"),
              gUnit = g.at("v14__12"), gCond = g.at("v14__13"), gLive = g.at("v14__99");
    for (const Record &r : grid) {
        GridRow row;
        row.kind = numberAt(r, gKind);
        row.currency = numberAt(r, gCurrency);
        row.level = numberAt(r, gLevel);
        row.from = numberAt(r, gFrom);
        row.to = numberAt(r, gTo);
        row.percent = numberAt(r, gPercent);
        row.minimum = numberAt(r, gMin);
        row.organisation = numberAt(r, gOrg);
        row.unit = numberAt(r, gUnit);
        row.live = numberAt(r, gLive) == 0;
        row.condition = StoredText(r.at(gCond).text());
        row.row = r;
        // Taken before the row is appended, so it is the row's position in grid. Positions under
        // one key therefore stay in table order.
        const int index = int(t.grid.size());
        t.m_rows[Key{whole(row.kind), whole(row.organisation), whole(row.level)}].push_back(index);
        std::vector<double> &levels = t.m_ownLevels[whole(row.organisation)];
        if (std::find(levels.begin(), levels.end(), row.level) == levels.end())
            levels.push_back(row.level);
        t.grid.push_back(std::move(row));
    }
    return t;
}

// Joins the organisation's own levels to those of organisation 0, without repeats and highest
// first: 100 and 0 for organisation 0 with 100 and 50 of its own give 100, 50, 0. The list is kept
// after the first call, so the grid must not change once built. Levels of rows that are not live
// are included.
const std::vector<double> &Tariffs::levels(double organisation) const
{
    const qint64 org = whole(organisation);
    auto it = m_levels.find(org);
    if (it != m_levels.end())
        return *it;
    std::vector<double> all = m_ownLevels.value(0);
    if (org != 0) {
        for (double level : m_ownLevels.value(org)) {
            if (std::find(all.begin(), all.end(), level) == all.end())
                all.push_back(level);
        }
    }
    std::sort(all.begin(), all.end(), std::greater<double>());
    return *m_levels.insert(org, std::move(all));
}

// The rows may include ones that are not live, so the caller has to look at `live`. A key without
// rows gives a shared empty vector, which keeps the returned reference valid.
const std::vector<int> &Tariffs::rowsOf(double kind, double owner, double level) const
{
    static const std::vector<int> none;
    const auto it = m_rows.constFind(Key{whole(kind), whole(owner), whole(level)});
    return it == m_rows.cend() ? none : *it;
}

RuleSet RuleSet::build(const Schema &schema, const std::vector<Record> &rows)
{
    RuleSet rules;
    rules.schema = schema;
    rules.rows = rows;
    // Unlike the tariff columns, a missing v29__02 is no error: each condition is then empty and
    // holds. conditions runs parallel to rows, one entry per row.
    const int condition = schema.indexOf(QStringLiteral("v29__02"));
    for (const Record &r : rows)
        rules.conditions.emplace_back(condition >= 0 ? r.at(condition).text() : QString());
    return rules;
}

// One live row of any kind or level is enough; rows that are not live do not count.
bool Tariffs::hasContract(double organisation) const
{
    return std::any_of(grid.begin(), grid.end(),
                       [&](const GridRow &r) { return r.live && r.organisation == organisation; });
}

} // namespace remit
