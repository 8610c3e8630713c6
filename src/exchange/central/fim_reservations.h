#pragma once

#include "platform/xbase/value.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace remit {

struct FimLink;
class RecordSource;

// The caption of the boxes of the reservation messages.
inline const QString kFimCaption = QStringLiteral("Внимание ! ");
// A refusal's error text in its own box (stop icon), when there is someone to tell.
void showRefusal(FimLink &link, const QString &text);
// The index of a field of the source, -1 when it has none.
int fieldOf(const RecordSource &source, const char *name);

// Amounts of the reservations are kept in whole kopecks, so that parts and remainders add up exactly.
qint64 toCents(const Value &amount);
Value centsAsCurrency(qint64 cents);
// "1234.50", "-0.05": 2 decimals, "." as the point, no blanks.
QString centsText(qint64 cents);
// A date as YYYYMMDD; eight blanks for the empty date.
QString dtos(const QDate &date);

// The live rows of `source` whose `field` holds `key`, in the order of the tag `tag` when the
// source has it (equal keys in record order), else in record order.
std::vector<qint64> rowsWithKey(RecordSource &source, const QString &tag, const QString &field, double key);

// One line of the service-code rules: its code, its amount and the codes it subtracts
// (";" in front and at the end).
struct ServiceLine {
    QString code;
    qint64 cents = 0;
    QString subtract;
};

// The lines with the codes 130 and 820 dropped, then, in line order, each line reduced by the
// current amounts of the lines whose codes its subtract list names.
QList<ServiceLine> reducedLines(QList<ServiceLine> lines);

// What to reserve: one allocation of the list total under "828" when the lines do not add up to it,
// else one per line with an amount, in line order.
struct Allocation {
    qint64 cents = 0;
    QString code;
};
QList<Allocation> allocations(const QList<ServiceLine> &reduced, qint64 listTotalCents);

} // namespace remit
