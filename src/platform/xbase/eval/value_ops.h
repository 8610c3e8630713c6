#pragma once

#include "platform/xbase/eval/expr_node.h"
#include "platform/xbase/value.h"

#include <QStringView>

namespace remit {

struct EvalContext;

// How two texts of different lengths compare.
enum class TextMatch {
    Prefix, // "=" outside queries: the left text only as far as the right one reaches
    Padded, // queries, and SET EXACT ON: the shorter one extended with blanks
    Exact,  // "==": whole texts, trailing blanks included
};

// Texts order by their code-page 1251 bytes, as index keys do, so a comparison and a seek agree.
int compareTexts(QStringView left, QStringView right, TextMatch match);

// The text match "=" uses in this context.
TextMatch equalityMatch(const EvalContext &context);

// Compares two non-null values of comparable types (numbers with currency, dates with date-times,
// texts, logicals): -1, 0 or 1. Throws OperandTypeMismatch for any other pair.
int compareValues(const Value &left, const Value &right, TextMatch match);
// "=" of the context; a null on either side gives a null.
Value equalsValue(const Value &left, const Value &right, const EvalContext &context);

// The arithmetic, text and comparison operators with the platform's typing: "+" joins texts and
// moves a date by days (a date-time by seconds), "-" between dates counts days; currency stays
// currency; a null operand gives a null. Mismatched operands throw OperandTypeMismatch.
// The logical operators are the evaluator's (they need not evaluate both sides).
Value applyBinary(ExprOp op, const Value &left, const Value &right, const EvalContext &context);
Value applyUnary(ExprOp op, const Value &operand);

// True for a logical .T.; false for .F. and null; throws for any other type.
bool isTrue(const Value &condition);

[[noreturn]] void operandMismatch();

} // namespace remit
