/*
 * Converts between A1 text and CellRect by arithmetic and three anchored patterns, without asking
 * the office. The address functions build on the two column functions, which undo each other for
 * up to three letters. parseA1() assigns `rect` only when it succeeds, so the caller's value
 * survives a failed parse.
 */
#include "platform/sheet/cell_address.h"

#include <QRegularExpression>

namespace remit::sheet {

QString columnLetters(int column)
{
    QString letters;
    while (column > 0) {
        // The letters are base 26 digits without a zero, hence the 1 taken off: 28 leaves digit 1
        // (B), then 27 / 26 = 1 leaves digit 0 (A), giving AB.
        const int digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

int columnNumber(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int number = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return 0;
        // For AB the number is 1, then 1 * 26 + 2 = 28.
        number = number * 26 + (c - u'A' + 1);
    }
    return number;
}

QString a1Address(const CellRect &rect)
{
    const QString first = columnLetters(rect.column) + QString::number(rect.row);
    if (rect.rows == 1 && rect.columns == 1)
        return first;
    return first + QLatin1Char(':') + columnLetters(rect.lastColumn()) + QString::number(rect.lastRow());
}

bool parseA1(const QString &text, CellRect &rect)
{
    static const QRegularExpression cells(
        QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d+)(?::\\$?([A-Za-z]{1,3})\\$?(\\d+))?$"));
    static const QRegularExpression columns(QStringLiteral("^\\$?([A-Za-z]{1,3}):\\$?([A-Za-z]{1,3})$"));
    static const QRegularExpression rows(QStringLiteral("^\\$?(\\d+):\\$?(\\d+)$"));
    const QString t = text.trimmed();
    if (auto m = cells.match(t); m.hasMatch()) {
        const int c1 = columnNumber(m.captured(1));
        const int r1 = m.captured(2).toInt();
        const int c2 = m.captured(3).isEmpty() ? c1 : columnNumber(m.captured(3));
        const int r2 = m.captured(4).isEmpty() ? r1 : m.captured(4).toInt();
        // toInt() returns 0 for digits that overflow an int, so this refuses such rows along with
        // row 0.
        if (r1 < 1 || r2 < 1 || c1 < 1 || c2 < 1)
            return false;
        // The corners may come in either order: D9:B5 gives row 5, column 2, 5 rows and 3 columns.
        rect = {qMin(r1, r2), qMin(c1, c2), qAbs(r2 - r1) + 1, qAbs(c2 - c1) + 1};
        return true;
    }
    if (auto m = columns.match(t); m.hasMatch()) {
        const int c1 = columnNumber(m.captured(1)), c2 = columnNumber(m.captured(2));
        rect = {1, qMin(c1, c2), maxSheetRows, qAbs(c2 - c1) + 1};
        return true;
    }
    if (auto m = rows.match(t); m.hasMatch()) {
        const int r1 = m.captured(1).toInt(), r2 = m.captured(2).toInt();
        if (r1 < 1 || r2 < 1)
            return false;
        rect = {qMin(r1, r2), 1, qAbs(r2 - r1) + 1, maxSheetColumns};
        return true;
    }
    return false;
}

} // namespace remit::sheet
