/*
 * Turns a parameter's stored text into a typed value, calling the evaluator only for a logical
 * parameter that is not blank.
 */
#include "core/money/parameter_value.h"

#include "platform/xbase/eval/value_text.h"
#include "platform/xbase/xbase_error.h"

#include <QRegularExpression>

namespace remit {

namespace {

// The pattern checks the shape and QDate the calendar: "1.2.2024" gives 1 February, while
// "31.02.2024" fits the pattern but still yields the empty date.
QDate dayMonthYear(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? d : QDate();
}

} // namespace

Value DeTrans(const QString &text, const QString &typeLetter, const ExpressionEvaluator &evaluate)
{
    if (typeLetter == u"N" || typeLetter == u"Y") {
        int decimals = 0;
        // The count of decimals goes into the value along with the number.
        const double n = leadingNumber(text, &decimals);
        return Value(n, decimals);
    }
    if (typeLetter == u"D")
        return Value(dayMonthYear(text));
    if (typeLetter == u"L") {
        if (text.trimmed().isEmpty())
            return Value(false);
        // An empty evaluator is accepted for all other letters and for blank texts.
        if (!evaluate)
            throw XbaseError(XbaseError::InvalidArgument,
                             QStringLiteral("Function argument value, type, or count is invalid."));
        return evaluate(text);
    }
    return Value(text);
}

} // namespace remit
