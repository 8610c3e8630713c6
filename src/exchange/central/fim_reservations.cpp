/*
 * Holds the arithmetic and the row lookup behind the reservations. Amounts become whole kopecks
 * through toCents and stay integers until they are shown or stored. The service lines go through
 * reducedLines first, and allocations then checks the result against the list total.
 */
#include "exchange/central/fim_reservations.h"

#include "core/app/prompter.h"
#include "exchange/central/fim_link.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/record_source.h"

#include <cmath>

namespace remit {

void showRefusal(FimLink &link, const QString &text)
{
    if (link.prompter)
        link.prompter->message({text, kFimCaption, MsgIcon::Stop, MsgButtons::Ok, 0});
}

int fieldOf(const RecordSource &source, const char *name)
{
    return source.schema().indexOf(QString::fromLatin1(name));
}

qint64 toCents(const Value &amount)
{
    if (amount.isNull())
        return 0;
    // Currency units are ten-thousandths: 12.3450 is 123450 units, and 1234.5 rounds away from
    // zero to 1235.
    if (amount.type() == Value::Type::Currency)
        return qint64(std::llround(double(amount.currencyUnits()) / 100.0));
    // Rounding again after the multiplication matters, because 0.29 * 100 is slightly below 29 in
    // binary and a plain cast would give 28.
    return qint64(std::llround(roundHalfAway(amount.number(), 2) * 100.0));
}

Value centsAsCurrency(qint64 cents)
{
    return Value::currency(cents * 100);
}

QString centsText(qint64 cents)
{
    // The sign is taken off first, since -5 / 100 is 0 and the minus would be lost; -5 gives
    // "-0.05".
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString dtos(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString(8, u' ');
}

std::vector<qint64> rowsWithKey(RecordSource &source, const QString &tag, const QString &field, double key)
{
    std::vector<qint64> rows;
    const int f = source.schema().indexOf(field);
    if (f < 0)
        return rows;
    auto matches = [&](qint64 recno) {
        const Value v = source.value(recno, f);
        return !source.isDeleted(recno) && !v.isNull() && v.number() == key;
    };
    if (Order *order = source.tag(tag)) {
        bool found = false;
        const QByteArray wanted = encodeKey(Value(key));
        // Equal keys are adjacent in the tag, so the walk ends at the first different one.
        // matches() still tests each row, to leave out deleted ones.
        for (OrderPosition at = order->seek(wanted, &found); !at.atEnd() && at.key == wanted; at = order->next(at)) {
            if (matches(at.recno))
                rows.push_back(at.recno);
        }
        return rows;
    }
    for (qint64 recno = 1; recno <= source.recordCount(); ++recno) {
        if (matches(recno))
            rows.push_back(recno);
    }
    return rows;
}

QList<ServiceLine> reducedLines(QList<ServiceLine> lines)
{
    // Dropped before any subtraction, so a subtract list that names 130 or 820 takes nothing off
    // for them.
    lines.removeIf([](const ServiceLine &l) { return l.code == u"130" || l.code == u"820"; });
    for (ServiceLine &line : lines) {
        qint64 less = 0;
        for (const ServiceLine &other : lines) {
            // The semicolons make the match exact: "13" is not found in ";130;".
            if (line.subtract.contains(u';' + other.code + u';'))
                less += other.cents;
        }
        // Changed in place, so order matters. With A=100 less B and B=30 less C=10, A first gives
        // 70 and then B 20; B first gives 20 and then A 80.
        line.cents -= less;
    }
    return lines;
}

QList<Allocation> allocations(const QList<ServiceLine> &reduced, qint64 listTotalCents)
{
    qint64 sum = 0;
    for (const ServiceLine &l : reduced)
        sum += l.cents;
    // An empty list with total 0 passes this test and yields no allocations; with any other total
    // it yields one under 828.
    if (sum != listTotalCents)
        return {Allocation{listTotalCents, QStringLiteral("828")}};
    QList<Allocation> out;
    for (const ServiceLine &l : reduced) {
        if (l.cents != 0)
            out << Allocation{l.cents, l.code};
    }
    return out;
}

} // namespace remit
