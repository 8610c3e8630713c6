/*
 * Converts the text of one seed cell into a typed value, chosen by the type letter of the field.
 * Empty cells are settled first, so the parsing helpers see only cells with something in them.
 * Each helper either returns a usable result or throws through refuse, and no cell is cut short to
 * make it fit. The moment behind `{today}` and `{now}` comes from the caller, so cells converted
 * with the same argument agree.
 */
#include "seed_value.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <stdexcept>

namespace remit {

namespace {

// Names the field and quotes the cell, but knows neither file nor row; a caller that wants them in
// the message has to add them.
[[noreturn]] void refuse(const Field &field, const QString &cell, const QString &why)
{
    throw std::runtime_error(QStringLiteral("%1: \"%2\" %3").arg(field.name, cell, why).toStdString());
}

double parseNumber(const Field &field, const QString &cell)
{
    bool ok = false;
    // The C locale keeps the decimal point a point, whatever the user's regional settings.
    const double d = QLocale::c().toDouble(cell.trimmed(), &ok);
    if (!ok)
        refuse(field, cell, QStringLiteral("is not a number"));
    return d;
}

// A numeric field holds as many characters as its width: sign, digits, point and decimals.
void requireFits(const Field &field, const QString &cell, double d)
{
    // Measured after rounding to the field's decimals, since that can add a digit: with width 5
    // and 2 decimals, 99.99 takes five characters and fits, while 99.999 becomes 100.00, takes six
    // and is refused.
    const QString shown = QString::number(d, 'f', field.decimals);
    if (shown.size() > field.width)
        refuse(field, cell,
               QStringLiteral("does not fit %1 characters with %2 decimals").arg(field.width).arg(field.decimals));
}

QDate parseDate(const Field &field, const QString &cell, const QDateTime &now)
{
    if (cell == QLatin1String("{today}"))
        return now.date();
    const QDate d = QDate::fromString(cell, Qt::ISODate);
    if (!d.isValid())
        refuse(field, cell, QStringLiteral("is not a date YYYY-MM-DD"));
    return d;
}

QDateTime parseDateTime(const Field &field, const QString &cell, const QDateTime &now)
{
    // Rebuilt from hour, minute and second to drop the milliseconds, so the value has whole
    // seconds like a written date-time.
    if (cell == QLatin1String("{now}"))
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (cell == QLatin1String("{today}"))
        return QDateTime(now.date(), QTime(0, 0));
    const QDateTime t = QDateTime::fromString(cell, Qt::ISODate);
    if (!t.isValid())
        refuse(field, cell, QStringLiteral("is not a date-time YYYY-MM-DDTHH:MM:SS"));
    return t;
}

// Text goes into the tables in code page 1251; a character it has no byte for would be lost.
void requireCodePage(const Field &field, const QString &cell)
{
    // The encoder puts a substitute in for such a character, so the text must come back unchanged.
    QStringEncoder encoder("windows-1251");
    QStringDecoder decoder("windows-1251");
    const QByteArray bytes = encoder.encode(cell);
    if (encoder.hasError() || QString(decoder.decode(bytes)) != cell)
        refuse(field, cell, QStringLiteral("holds a character that code page 1251 cannot store"));
}

} // namespace

Value seedValue(const Field &field, const QString &cell, const QDateTime &now)
{
    // The null test comes first, so a nullable number becomes null and not zero. N, F and B get a
    // zero that carries the field's decimals; the other types take the blank of their value type.
    if (cell.isEmpty()) {
        if (field.nullable)
            return Value::null(field.valueType());
        if (field.type == 'N' || field.type == 'F' || field.type == 'B')
            return Value(0.0, field.decimals);
        return Value::empty(field.valueType());
    }
    switch (field.type) {
    case 'C':
        // The table keeps the text in code page 1251, one byte per character.
        if (cell.size() > field.width)
            refuse(field, cell, QStringLiteral("is longer than %1 characters").arg(field.width));
        requireCodePage(field, cell);
        return Value(cell);
    case 'M':
        // A binary memo takes the UTF-8 bytes as they are, so the code page check does not apply
        // to it.
        if (field.binary)
            return Value::binary(cell.toUtf8());
        requireCodePage(field, cell);
        return Value::memo(cell);
    case 'N':
    case 'F': {
        const double d = parseNumber(field, cell);
        requireFits(field, cell, d);
        // Digits beyond the field's decimals are rounded away here, not refused.
        return Value(roundHalfAway(d, field.decimals), field.decimals);
    }
    // No width check and no rounding here, unlike N and F; the decimals are only passed along with
    // the number.
    case 'B': return Value(parseNumber(field, cell), field.decimals);
    case 'I': {
        bool ok = false;
        // Accepts whole numbers only: `3.0` and 2147483648, one above the largest 32-bit value,
        // are both refused.
        const int i = cell.trimmed().toInt(&ok);
        if (!ok)
            refuse(field, cell, QStringLiteral("is not a whole number of 32 bits"));
        return Value(i);
    }
    case 'Y': {
        const double d = parseNumber(field, cell);
        // An amount becomes a 64-bit count of ten-thousandths, so 12.34 is 123400. The limit times
        // 10000 is 9.2e18, just below the largest such integer (about 9.22e18), so the conversion
        // below cannot overflow.
        if (std::fabs(d) > 9.2e14)
            refuse(field, cell, QStringLiteral("is too large an amount"));
        return Value::currency(qint64(std::llround(roundHalfAway(d, 4) * 10000.0)));
    }
    case 'D': return Value(parseDate(field, cell, now));
    case 'T': return Value(parseDateTime(field, cell, now));
    case 'L': {
        const QString t = cell.trimmed().toUpper();
        if (t == QLatin1String("T") || t == QLatin1String(".T.") || t == QLatin1String("Y"))
            return Value(true);
        if (t == QLatin1String("F") || t == QLatin1String(".F.") || t == QLatin1String("N"))
            return Value(false);
        // Does not return, so control never falls through into the default case.
        refuse(field, cell, QStringLiteral("is neither T nor F"));
    }
    default:
        refuse(field, cell, QStringLiteral("goes into a field of unknown type %1").arg(QChar::fromLatin1(field.type)));
    }
}

} // namespace remit
