/*
 * Carries out the evaluator's operators on values and compares them. applyBinary settles null
 * operands first, then hands the operation to an arithmetic, text or date helper, or derives the
 * answer from the sign that compareValues returns. Operand types that do not fit end in
 * operandMismatch, which throws. Currency is worked on as whole ten-thousandths where that is
 * known to agree with the double calculation, and otherwise through doubles with a range check.
 * The one piece of shared state is the character weight table, built on first use and read-only
 * afterwards.
 */
#include "platform/xbase/eval/value_ops.h"

#include "platform/xbase/eval/eval_context.h"
#include "platform/xbase/eval/text_limit.h"
#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/session/session_settings.h"
#include "platform/xbase/xbase_error.h"

#include <QStringDecoder>

#include <cmath>
#include <memory>
#include <optional>

namespace remit {

namespace {

using Type = Value::Type;

// The sort weight of each character: its code-page 1251 byte, and after every byte the characters
// the code page lacks, in Unicode order.
const quint32 *textWeights()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the comparisons then read it without a lock.
    static const std::unique_ptr<quint32[]> table = [] {
        auto t = std::make_unique<quint32[]>(65536);
        // Characters from 0x80 up start above every byte value, and the loop below lowers those
        // the code page has. U+0410 gets 0xC0 and U+0401 gets 0xA8, so the latter sorts first. The
        // table covers all 16-bit units, so any QChar is a valid index.
        for (quint32 c = 0; c < 65536; ++c)
            t[c] = c < 0x80 ? c : 0x100 + c;
        QStringDecoder decoder("windows-1251");
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                t[s[0].unicode()] = quint32(b);
        }
        return t;
    }();
    return table.get();
}

// Positions past the end of a text weigh as a blank when it is padded and as 0 when it is not. So
// "ab" equals "ab  " with padding, but sorts before it without. The length may exceed either text.
int compareCodeUnits(QStringView a, QStringView b, qsizetype length, bool padA, bool padB)
{
    const quint32 *w = textWeights();
    for (qsizetype i = 0; i < length; ++i) {
        const quint32 ca = i < a.size() ? w[a[i].unicode()] : (padA ? quint32(' ') : 0);
        const quint32 cb = i < b.size() ? w[b[i].unicode()] : (padB ? quint32(' ') : 0);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// The tolerance is relative to the larger operand, so it shrinks near zero: 1e-15 and 0 remain
// different.
bool numbersEqual(double a, double b)
{
    if (a == b)
        return true;
    // Sums of decimal fractions are not exact in binary: 0.1 + 0.2 is 0.3 here as on paper.
    return std::fabs(a - b) <= 1e-15 * std::max(std::fabs(a), std::fabs(b));
}

// Two currency values compare exactly on their integers; with any other pair, the tolerance of
// numbersEqual decides equality before order is looked at.
int compareNumbers(const Value &l, const Value &r)
{
    if (l.type() == Type::Currency && r.type() == Type::Currency) {
        const qint64 a = l.currencyUnits(), b = r.currencyUnits();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const double a = l.number(), b = r.number();
    if (numbersEqual(a, b))
        return 0;
    return a < b ? -1 : 1;
}

bool isDateLike(const Value &v)
{
    return v.type() == Type::Date || v.type() == Type::DateTime;
}

// An empty date counts as day 0, which puts it before any date with a positive Julian day and lets
// subtract work without a special case.
qint64 dayNumber(const QDate &d)
{
    return d.isValid() ? d.toJulianDay() : 0;
}

int compareDates(const Value &l, const Value &r)
{
    if (l.type() == Type::Date && r.type() == Type::Date) {
        const qint64 a = dayNumber(l.date()), b = dayNumber(r.date());
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // A date paired with a datetime is compared through dateTime(). An empty one sorts before a
    // valid one, and two empty ones are equal.
    const QDateTime a = l.dateTime(), b = r.dateTime();
    if (!a.isValid() || !b.isValid())
        return a.isValid() ? 1 : (b.isValid() ? -1 : 0);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int maxDecimals(const Value &a, const Value &b)
{
    return std::max(effectiveDecimals(a), effectiveDecimals(b));
}

// Infinity and NaN both fail here, so arithmetic helpers need no checks of their own. The cap
// matters mostly for multiply, which adds decimals up: 10 and 10 give 18, not 20.
Value checkedNumber(double v, int decimals)
{
    if (!std::isfinite(v))
        throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
    return Value(v, std::min(decimals, 18));
}

// The bound is the largest whole amount whose ten-thousandths fit in a qint64, whose maximum is
// 9223372036854775807. It must be tested before the conversion.
Value checkedCurrency(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0)
        throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
    return Value::currencyFromDouble(v);
}

// Currency multiplied or divided on its integer of ten-thousandths. The double path (the amount as
// a double, the operation, times 10^4, rounded half away) lands within 2^-50 of the exact quotient
// p / q; where that is no nearer than 1/2q to a half, both round alike, which holds for |p| < 2^49
// unless p / q is a half itself. Then, and for anything larger, the caller takes the double path.
std::optional<qint64> nearestUnits(qint64 p, qint64 q)
{
    constexpr qint64 limit = qint64(1) << 49;
    if (q <= 0 || p <= -limit || p >= limit)
        return std::nullopt;
    // Division truncates toward zero and the remainder has the sign of p, so rounding up means
    // stepping away from zero: -7 / 4 gives -1 rest -3, twice 3 exceeds 4, and the result is -2.
    // Doubling cannot overflow, as the remainder is no larger than p, which is below 2^49.
    const qint64 whole = p / q;
    const qint64 rest = p % q;
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice == q)
        return std::nullopt;
    return twice > q ? whole + (p < 0 ? -1 : 1) : whole;
}

// A number that is a short decimal m / 10^k (k up to 4), as rates and divisors are written.
bool shortDecimal(double v, qint64 *m, int *k)
{
    static constexpr double powers[] = {1, 10, 100, 1000, 10000};
    for (int i = 0; i <= 4; ++i) {
        const double scaled = v * powers[i];
        // Scaling can round to a whole number by accident, so dividing back must return the very
        // same double. 0.25 passes at k = 2 with m = 25; a third never passes. The size bound also
        // keeps the cast to qint64 in range. On failure m and k are left untouched.
        if (std::fabs(scaled) < 2147483648.0 && scaled == std::trunc(scaled) && scaled / powers[i] == v) {
            *m = qint64(scaled);
            *k = i;
            return true;
        }
    }
    return false;
}

constexpr qint64 kPowers[] = {1, 10, 100, 1000, 10000};

// Ten-thousandths of l * r with one of them currency, or nothing where the double path must decide.
std::optional<qint64> multipliedUnits(const Value &l, const Value &r)
{
    // At least one operand must be currency. If both are, the second one's units are already m /
    // 10^4, which is why k starts at 4. For 10.00 * 0.25 the product is 100000 * 25, and dividing
    // by 100 gives 25000 units, or 2.50.
    const bool lc = l.type() == Value::Type::Currency, rc = r.type() == Value::Type::Currency;
    const Value &money = lc ? l : r;
    const Value &other = lc ? r : l;
    qint64 m = 0, p = 0;
    int k = 4;
    if (lc && rc)
        m = other.currencyUnits();
    else if (!shortDecimal(other.number(), &m, &k))
        return std::nullopt;
    if (__builtin_mul_overflow(money.currencyUnits(), m, &p))
        return std::nullopt;
    return nearestUnits(p, kPowers[k]);
}

// Ten-thousandths of currency l / r (r a number or currency), or nothing as above.
std::optional<qint64> dividedUnits(const Value &l, const Value &r)
{
    // Dividing by m / 10^k is multiplying by 10^k and dividing by m: 10.00 / 3 is 100000 / 3, or
    // 33333 units. A plain number divided by currency goes to the double path.
    if (l.type() != Value::Type::Currency)
        return std::nullopt;
    qint64 m = 0, p = 0;
    int k = 4;
    if (r.type() == Value::Type::Currency)
        m = r.currencyUnits();
    else if (!shortDecimal(r.number(), &m, &k))
        return std::nullopt;
    if (m == 0 || __builtin_mul_overflow(l.currencyUnits(), kPowers[k], &p))
        return std::nullopt;
    // nearestUnits refuses a divisor that is not positive, so both signs are flipped, which leaves
    // the quotient unchanged.
    return m < 0 ? nearestUnits(-p, -m) : nearestUnits(p, m);
}

bool anyCurrency(const Value &a, const Value &b)
{
    return a.type() == Type::Currency || b.type() == Type::Currency;
}

// The type a null result of an operator has: that of the operand that is not null, as the platform
// types the result of the operation by its operands.
Value nullResult(ExprOp op, const Value &l, const Value &r)
{
    // A null value still carries a type, which is what the tests below read. Comparisons give a
    // null logical whatever the operands are.
    switch (op) {
    case ExprOp::Eq:
    case ExprOp::ExactEq:
    case ExprOp::Ne:
    case ExprOp::Lt:
    case ExprOp::Gt:
    case ExprOp::Le:
    case ExprOp::Ge:
    case ExprOp::Contains: return Value::null(Type::Logical);
    default: break;
    }
    if (l.isNull() && r.isNull())
        return Value::null(l.type());
    const Value &known = l.isNull() ? r : l;
    // One of the two is null here. The difference of two dates is a count, so the date type must
    // not be passed on.
    if (op == ExprOp::Sub && isDateLike(l) && isDateLike(r))
        return Value::null(Type::Number);
    // Text operators build plain character values, so a memo operand does not make the result a
    // memo.
    return Value::null(known.type() == Type::Memo ? Type::Char : known.type());
}

// Text joins, numbers add, and a date or datetime takes a number on either side. Two currencies
// add as integers; one currency with a number goes through doubles and stays currency.
Value add(const Value &l, const Value &r)
{
    if (l.isText() && r.isText()) {
        const QString left = l.text(), right = r.text();
        requireTextLength(qint64(left.size()) + right.size());
        return Value(left + right);
    }
    if (l.isNumeric() && r.isNumeric()) {
        if (l.type() == Type::Currency && r.type() == Type::Currency)
            return Value::currency(l.currencyUnits() + r.currencyUnits());
        if (anyCurrency(l, r))
            return checkedCurrency(l.number() + r.number());
        return checkedNumber(l.number() + r.number(), maxDecimals(l, r));
    }
    const Value *date = nullptr;
    const Value *days = nullptr;
    if (isDateLike(l) && r.type() == Type::Number) {
        date = &l;
        days = &r;
    } else if (l.type() == Type::Number && isDateLike(r)) {
        date = &r;
        days = &l;
    }
    if (date) {
        // A date counts n in days and drops the fraction, so 1.9 adds one day; a datetime counts
        // seconds and rounds, so 1.5 adds two. The bound keeps the conversion to an integer in
        // range. An empty date stays empty.
        const double n = days->number();
        if (std::fabs(n) > 1e9)
            throw XbaseError(XbaseError::NumericOverflow, QStringLiteral("Numeric overflow. Data was lost."));
        if (date->type() == Type::Date)
            return date->date().isValid() ? Value(date->date().addDays(qint64(n))) : Value(QDate());
        return date->dateTime().isValid() ? Value(date->dateTime().addSecs(qint64(roundHalfAway(n, 0))))
                                          : Value(QDateTime());
    }
    operandMismatch();
}

// Like add, except that the order matters: a number minus a date is a mismatch, and so is a date
// with a datetime.
Value subtract(const Value &l, const Value &r)
{
    if (l.isText() && r.isText()) {
        // The left text's trailing blanks move to the end of the result.
        const QString left = l.text(), right = r.text();
        requireTextLength(qint64(left.size()) + right.size());
        qsizetype n = left.size();
        // "ab  " minus "cd" gives "abcd  ", as long as both texts together, so the length check
        // above holds for this form too.
        while (n > 0 && left[n - 1] == u' ')
            --n;
        return Value(left.left(n) + right + QString(left.size() - n, u' '));
    }
    if (l.isNumeric() && r.isNumeric()) {
        if (l.type() == Type::Currency && r.type() == Type::Currency)
            return Value::currency(l.currencyUnits() - r.currencyUnits());
        if (anyCurrency(l, r))
            return checkedCurrency(l.number() - r.number());
        return checkedNumber(l.number() - r.number(), maxDecimals(l, r));
    }
    if (l.type() == Type::Date && r.type() == Type::Date)
        return Value(double(dayNumber(l.date()) - dayNumber(r.date())), 0);
    // The difference is in seconds, and it is 0 when either side is empty.
    if (l.type() == Type::DateTime && r.type() == Type::DateTime) {
        if (!l.dateTime().isValid() || !r.dateTime().isValid())
            return Value(0.0, 0);
        return Value(double(r.dateTime().secsTo(l.dateTime())), 0);
    }
    // Negating the number lets add apply the same range limit and rounding.
    if (isDateLike(l) && r.type() == Type::Number)
        return add(l, Value(-r.number(), r.decimals()));
    operandMismatch();
}

// Decimals add up as in written multiplication: 1.25 * 0.5 has 2 + 1 places, enough for 0.625.
Value multiply(const Value &l, const Value &r)
{
    if (!l.isNumeric() || !r.isNumeric())
        operandMismatch();
    if (anyCurrency(l, r)) {
        if (const std::optional<qint64> units = multipliedUnits(l, r))
            return Value::currency(*units);
        return checkedCurrency(l.number() * r.number());
    }
    return checkedNumber(l.number() * r.number(), effectiveDecimals(l) + effectiveDecimals(r));
}

[[noreturn]] void divisionByZero()
{
    throw XbaseError(XbaseError::DivisionByZero, QStringLiteral("Division by zero."));
}

// Zero is refused before either path is chosen. A plain quotient gets at least the session's
// number of decimals, so that 1 / 3 is not reduced to the none its operands have.
Value divide(const Value &l, const Value &r, int settingDecimals)
{
    if (!l.isNumeric() || !r.isNumeric())
        operandMismatch();
    if (r.number() == 0)
        divisionByZero();
    if (anyCurrency(l, r)) {
        if (const std::optional<qint64> units = dividedUnits(l, r))
            return Value::currency(*units);
        return checkedCurrency(l.number() / r.number());
    }
    return checkedNumber(l.number() / r.number(), std::max(settingDecimals, maxDecimals(l, r)));
}

Value modulo(const Value &l, const Value &r)
{
    if (!l.isNumeric() || !r.isNumeric())
        operandMismatch();
    const double b = r.number();
    if (b == 0)
        divisionByZero();
    // fmod follows the sign of the dividend, so 7 with -3 gives 1, and adding the divisor makes it
    // -2. An exact zero must be left alone, or the result would be the divisor itself.
    double m = std::fmod(l.number(), b);
    // The remainder takes the sign of the divisor: MOD(-7, 3) is 2.
    if (m != 0 && ((m < 0) != (b < 0)))
        m += b;
    if (anyCurrency(l, r))
        return checkedCurrency(m);
    return checkedNumber(m, maxDecimals(l, r));
}

Value power(const Value &l, const Value &r, int settingDecimals)
{
    if (!l.isNumeric() || !r.isNumeric())
        operandMismatch();
    // A negative base with a fractional exponent gives NaN, reported as a bad argument. An
    // infinite result, such as 0 to the power -1, passes this test and is reported by
    // checkedNumber as overflow.
    const double v = std::pow(l.number(), r.number());
    if (std::isnan(v))
        throw XbaseError(XbaseError::InvalidArgument,
                         QStringLiteral("Function argument value, type, or count is invalid."));
    // A negative exponent makes fractions even from whole operands: 2 to the power -1 is 0.5, so
    // it takes the session's decimals.
    const bool whole = effectiveDecimals(l) == 0 && effectiveDecimals(r) == 0 && r.number() >= 0;
    return checkedNumber(v, whole ? 0 : settingDecimals);
}

// The left operand is sought in the right one. The search is case-sensitive and does not use the
// sort weights.
Value contains(const Value &l, const Value &r)
{
    if (!l.isText() || !r.isText())
        operandMismatch();
    const QString needle = l.text();
    // An empty text is not found in anything, as the platform's AT() has it.
    return Value(!needle.isEmpty() && r.text().contains(needle));
}

} // namespace

// Functions that return a value end in this call without a return statement, so it must go on
// throwing in every case.
void operandMismatch()
{
    throw XbaseError(XbaseError::OperandTypeMismatch, QStringLiteral("Operator/operand type mismatch."));
}

// Prefix cuts the left text to the length of the right one, so the sides are not interchangeable:
// "Smith" equals "Sm", but "Sm" is less than "Smith". An empty right text equals everything.
// Padded ignores trailing blanks, while Exact counts them.
int compareTexts(QStringView left, QStringView right, TextMatch match)
{
    switch (match) {
    case TextMatch::Prefix:
        if (left.size() > right.size())
            left = left.left(right.size());
        return compareCodeUnits(left, right, std::max(left.size(), right.size()), false, false);
    case TextMatch::Padded: return compareCodeUnits(left, right, std::max(left.size(), right.size()), true, true);
    case TextMatch::Exact: return compareCodeUnits(left, right, std::max(left.size(), right.size()), false, false);
    }
    return 0;
}

// Queries and ordinary expressions obey separate settings. Exact can be returned only inside a
// query; outside one, the choice is between padding and prefix.
TextMatch equalityMatch(const EvalContext &context)
{
    if (context.inQuery)
        return context.effectiveSettings().queryPadsTexts ? TextMatch::Padded : TextMatch::Exact;
    return context.effectiveSettings().exact ? TextMatch::Padded : TextMatch::Prefix;
}

// Returns -1, 0 or 1, with false before true. Nulls are not looked for here, so equalsValue and
// applyBinary sort them out first.
int compareValues(const Value &left, const Value &right, TextMatch match)
{
    if (left.isText() && right.isText())
        return compareTexts(left.text(), right.text(), match);
    if (left.isNumeric() && right.isNumeric())
        return compareNumbers(left, right);
    if (isDateLike(left) && isDateLike(right))
        return compareDates(left, right);
    if (left.type() == Type::Logical && right.type() == Type::Logical)
        return int(left.logical()) - int(right.logical());
    if (left.type() == Type::Binary && right.type() == Type::Binary) {
        const int c = left.bytes().compare(right.bytes());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    operandMismatch();
}

Value equalsValue(const Value &left, const Value &right, const EvalContext &context)
{
    if (left.isNull() || right.isNull())
        return Value::null(Type::Logical);
    return Value(compareValues(left, right, equalityMatch(context)) == 0);
}

// Ordering operators share the match rule of equality, which keeps them consistent: under Prefix,
// "Smith" <= "Sm" is true and "Smith" > "Sm" is false. ExactEq ignores the settings and lets
// trailing blanks count.
Value applyBinary(ExprOp op, const Value &left, const Value &right, const EvalContext &context)
{
    if (left.isNull() || right.isNull()) {
        // The operand types are checked all the same where both are known.
        return nullResult(op, left, right);
    }
    const int decimals = context.effectiveSettings().decimals;
    switch (op) {
    case ExprOp::Add: return add(left, right);
    case ExprOp::Sub: return subtract(left, right);
    case ExprOp::Mul: return multiply(left, right);
    case ExprOp::Div: return divide(left, right, decimals);
    case ExprOp::Mod: return modulo(left, right);
    case ExprOp::Pow: return power(left, right, decimals);
    case ExprOp::Eq: return Value(compareValues(left, right, equalityMatch(context)) == 0);
    case ExprOp::ExactEq: return Value(compareValues(left, right, TextMatch::Exact) == 0);
    case ExprOp::Ne: return Value(compareValues(left, right, equalityMatch(context)) != 0);
    case ExprOp::Lt: return Value(compareValues(left, right, equalityMatch(context)) < 0);
    case ExprOp::Gt: return Value(compareValues(left, right, equalityMatch(context)) > 0);
    case ExprOp::Le: return Value(compareValues(left, right, equalityMatch(context)) <= 0);
    case ExprOp::Ge: return Value(compareValues(left, right, equalityMatch(context)) >= 0);
    case ExprOp::Contains: return contains(left, right);
    default: break;
    }
    operandMismatch();
}

// The type is checked before null, so Not on a null number throws while a null logical comes back
// as it is. Currency is negated on its integer and remains currency.
Value applyUnary(ExprOp op, const Value &operand)
{
    switch (op) {
    case ExprOp::Not:
        if (operand.type() != Type::Logical)
            operandMismatch();
        return operand.isNull() ? operand : Value(!operand.logical());
    case ExprOp::Neg:
    case ExprOp::Plus:
        if (!operand.isNumeric())
            operandMismatch();
        if (operand.isNull() || op == ExprOp::Plus)
            return operand;
        if (operand.type() == Type::Currency)
            return Value::currency(-operand.currencyUnits());
        return Value(-operand.number(), operand.decimals());
    default: break;
    }
    operandMismatch();
}

// A null logical counts as false, but a null of another type is still a mismatch.
bool isTrue(const Value &condition)
{
    if (condition.type() != Type::Logical)
        operandMismatch();
    return !condition.isNull() && condition.logical();
}

} // namespace remit
