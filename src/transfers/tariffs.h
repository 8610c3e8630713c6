#pragma once

#include "platform/xbase/eval/expression.h"
#include "platform/xbase/schema.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace remit {

// A stored text read once into an expression: an empty text, one that is no expression, or the
// compiled expression.
class StoredText {
public:
    StoredText() = default;
    explicit StoredText(const QString &text);
    bool isEmpty() const { return m_empty; }
    // A condition: empty is true; an error or a result that is not a logical counts as false.
    bool holds(EvalContext &context) const;
    // An amount: a number or money, else (also for an empty text or an error) 0.
    Value amount(EvalContext &context) const;

private:
    bool m_empty = true;
    std::optional<Expression> m_expression; // none for a text that is no expression
};

// One fee kind of v13 as the calculation uses it.
struct FeeKind {
    double key = 0;
    double code = 0;
    StoredText condition;
    StoredText base;
    QString target;
    // The variable the target names, as the closed grammar reads it; empty when the target is no
    // plain variable name, so that nothing is assigned.
    QString variable;
    // "mTekRes" followed by the kind's suffix; with no suffix the running total itself.
    StoredText result;
    bool resultIsTotal = false;
    double unit = 0; // 0: the nominal of the fee currency
    Record row;      // the whole v13 row, which the kind's texts read as the selected table
};

// One row of the tariff grid v14 as the calculation uses it.
struct GridRow {
    double kind = 0, currency = 0, level = 0, from = 0, to = 0, percent = 0, minimum = 0, organisation = 0, unit = 0;
    bool live = false;
    StoredText condition;
    Record row; // the whole v14 row, which its condition reads as the selected table
};

// The fee kinds and the grid, read into the form the calculation walks: the live kinds in their
// evaluation order, the grid rows by kind, owner and priority level, the levels of each owner.
struct Tariffs {
    Schema kindSchema, gridSchema;
    std::vector<FeeKind> kinds;
    std::vector<GridRow> grid;

    static Tariffs build(const Schema &kindSchema, const std::vector<Record> &kinds, const Schema &gridSchema,
                         const std::vector<Record> &grid);

    // The distinct levels of every grid row of the organisation or of the general grid, whatever
    // its kind or live flag, highest first.
    const std::vector<double> &levels(double organisation) const;
    // The grid rows (indexes into `grid`) of one kind, owner (0 general) and level, in table order.
    const std::vector<int> &rowsOf(double kind, double owner, double level) const;
    // The grid holds a live row of the organisation's contract.
    bool hasContract(double organisation) const;

private:
    struct Key {
        qint64 kind, owner, level;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.kind, k.owner, k.level); }
    QHash<Key, std::vector<int>> m_rows;
    QHash<qint64, std::vector<double>> m_ownLevels; // levels of each owner, 0 the general grid
    mutable QHash<qint64, std::vector<double>> m_levels;
};

// The validation rules of v29 in table order, their conditions read once.
struct RuleSet {
    Schema schema;
    std::vector<Record> rows;
    std::vector<StoredText> conditions;

    static RuleSet build(const Schema &schema, const std::vector<Record> &rows);
};

} // namespace remit
