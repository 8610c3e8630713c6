/*
 * Translates between typed values and the text of a box. The value's own type picks the format on
 * the way out; on the way back a sample value, `like`, has to name the type, since text alone does
 * not tell it.
 */
#include "ui/controls/control_text.h"

#include "platform/xbase/eval/value_text.h"

#include <QRegularExpression>

namespace remit {

QString controlText(const Value &value)
{
    if (value.isNull())
        return {};
    switch (value.type()) {
    case Value::Type::Char:
    case Value::Type::Memo:
        // Only a Char loses its trailing blanks, so "ab   " is shown as "ab"; a memo's blanks are
        // kept.
        return value.type() == Value::Type::Char
            ? QString(value.text()).remove(QRegularExpression(QStringLiteral(" +$")))
            : value.text();
    case Value::Type::Date: return value.date().isValid() ? dateText(value.date()) : QString();
    case Value::Type::DateTime: return value.dateTime().isValid() ? dateTimeText(value.dateTime()) : QString();
    case Value::Type::Logical: return value.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default: break;
    }
    return defaultText(value);
}

Value valueFromControlText(const QString &text, const Value &like)
{
    switch (like.type()) {
    case Value::Type::Number: {
        int decimals = 0;
        const double number = leadingNumber(text, &decimals);
        // A sample with a set number of decimals imposes it on the result; when that number is
        // negative, the count from leadingNumber() is used.
        return Value(number, like.decimals() >= 0 ? like.decimals() : decimals);
    }
    case Value::Type::Currency: return Value::currencyFromDouble(leadingNumber(text));
    case Value::Type::Date: return Value(parseDate(text));
    case Value::Type::DateTime: return Value(parseDateTime(text));
    case Value::Type::Logical: {
        // Blanks, case and dots go first, so " .t. " becomes T. Other text, the empty one
        // included, gives false.
        const QString t = text.trimmed().toUpper().remove(u'.');
        return Value(t == u"T" || t == u"Y" || t == u"Д");
    }
    case Value::Type::Memo: return Value::memo(text);
    default: break;
    }
    return Value(text);
}

} // namespace remit
