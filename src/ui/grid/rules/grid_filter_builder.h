#pragma once

#include "platform/xbase/value.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace remit {

// What typing in a grid column turns into. Typed text enters a condition only as one quoted
// literal: nothing the user types can end the literal or add to the condition.

// A literal of the expression language whose value is exactly `text`, whatever quotes it holds.
QString quoteLiteral(const QString &text);

// The typed text is a text column's or a number's pattern: "*" any run, "?" any one character,
// every other character itself.
bool patternMatches(QStringView pattern, QStringView text);

// The condition a filter text gives a column whose value has type `type` ("C", "N", "D", "T",
// another letter). `field` is the column's data source without the cursor's name.
struct ColumnCondition {
    bool valid = true; // false: the text is refused and the column keeps its previous filter
    QString text;      // empty: the column restricts nothing
    // The same verdict as `text`, on the field's value, without the evaluator.
    std::function<bool(const Value &)> test;
};
ColumnCondition buildFilterCondition(char type, const QString &field, const QString &typed);

// The non-empty conditions joined by " AND ".
QString joinConditions(const QStringList &conditions);

// The find in the first sorted column: whether a typed text seeks a row at all, and whether a
// row's value matches it.
bool findSeeks(char type, const QString &typed);
bool findMatches(char type, const Value &value, const QString &typed);
// The same test prepared once for many rows.
std::function<bool(const Value &)> findMatcher(char type, const QString &typed);

// The type letter the find and the filter go by: "N" for every number, currency included.
char filterTypeOf(const Value &value);

} // namespace remit
