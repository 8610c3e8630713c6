/*
 * Builds the texts of the SQL layer: the wait indicator, the log block, the error message and the
 * literals put into commands. The functions work on their arguments alone, without connection or
 * application object. SqlLayer calls sqlWaitText from poll, sqlLogBlock for each logged failure
 * and sqlErrorMessage once SQL gives up.
 */
#include "core/errors/sql_layer.h"

#include <cmath>

namespace remit {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The name between the first two single quotes after occurrence `nth` of `word` (any case); from
// the start when the text has no such occurrence. Empty unless both quotes are there.
QString quotedAfter(const QString &text, const QString &word, int nth)
{
    // Starting at -1 makes the first search begin at position 0, and each later one just after the
    // previous hit.
    qsizetype from = -1;
    for (int i = 0; i < nth; ++i) {
        from = text.indexOf(word, from + 1, Qt::CaseInsensitive);
        if (from < 0)
            break;
    }
    if (from < 0)
        from = 0;
    const qsizetype open = text.indexOf(u'\'', from);
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(u'\'', open + 1);
    if (close < 0)
        return {};
    return text.mid(open + 1, close - open - 1);
}

// PADC: blanks on both sides, the odd one on the right.
QString centred(const QString &text, qsizetype width)
{
    // A text of 4 in a width of 7 has 3 blanks to place: 1 on the left, 2 on the right. A text
    // that is too long is returned whole, not cut.
    const qsizetype extra = width - text.size();
    if (extra <= 0)
        return text;
    return QString(extra / 2, u' ') + text + QString(extra - extra / 2, u' ');
}

} // namespace

QString sqlWaitText(int frame, double seconds)
{
    static const char *const frames[12] = {
        " >----- ", " ->---- ", " -->--- ", " --->-- ", " ---->- ", " -----> ",
        " -----< ", " ----<- ", " ---<-- ", " --<--- ", " -<---- ", " <----- ",
    };
    // Maps any frame number into 0 to 11: 1 gives 0, 12 gives 11, 13 gives 0 again. Adding 12
    // before the second remainder keeps 0 and negative numbers inside the array: 0 gives 11.
    const int i = ((frame - 1) % 12 + 12) % 12;
    return QStringLiteral(" [") + QString::fromLatin1(frames[i]) + QStringLiteral("] ")
        + QStringLiteral(" Обработка запроса на сервере ") + QString::number(qint64(roundHalfAway(seconds, 0)))
        + QStringLiteral(" сек.");
}

QString sqlLogBlock(const QDateTime &at, int number, const QString &server, const QString &login, const QString &text,
                    const QString &station, const QString &command)
{
    // Tested here as well as in SQL, because SaveLogODBCError passes its command on unchanged. The
    // line for the command stays in the block, with nothing after its label.
    const bool secret = command.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
    QString block;
    block += kCrLf + QStringLiteral("********** ") + at.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss"))
        + QStringLiteral(" **********");
    block += kCrLf + QStringLiteral("ODBC драйвер вернул ошибку № ") + QString::number(number);
    block += kCrLf + QStringLiteral("Сервер: ") + server;
    block += kCrLf + QStringLiteral("SQL-Login: ") + login;
    block += kCrLf + text;
    block += kCrLf + QStringLiteral("Пользователь - ") + station;
    block += kCrLf + QStringLiteral("Команда ") + (secret ? QString() : command);
    block += kCrLf;
    return block;
}

QString sqlErrorMessage(int number, const QString &text, bool administrator)
{
    // An integrity violation: ordinary users get a fixed sentence, administrators the table and
    // column taken from the driver's text.
    if (number == 547) {
        if (!administrator)
            return QStringLiteral("Удаление невозможно. На этот объект есть ссылки в документах !");
        QString first = QStringLiteral("Попытка нарушения декларативной целостности базы данных !");
        const QString table = quotedAfter(text, QStringLiteral("TABLE"), 1);
        if (table.isEmpty())
            return first;
        QString second = QStringLiteral("Таблица ") + table;
        // The second COLUMN is meant, since the first may belong to the constraint's kind: in
        // "COLUMN REFERENCE constraint 'F' ... table 'T', column 'C'" it yields C, where the first
        // would yield F.
        const QString column = quotedAfter(text, QStringLiteral("COLUMN"), 2);
        if (!column.isEmpty())
            second += QStringLiteral(" (поле ") + column + QStringLiteral(").");
        // Both lines are padded to the longer one, so the shorter stands centred above or below
        // it.
        const qsizetype width = qMax(first.size(), second.size());
        return centred(first, width) + u'\r' + centred(second, width);
    }
    // Drops the bracketed prefixes drivers put before a message: "[A][B]Text" becomes "Text".
    // Without a bracket the text stays as it is.
    const qsizetype bracket = text.lastIndexOf(u']');
    return bracket < 0 ? text : text.mid(bracket + 1);
}

QString NULLIF(const Value &value)
{
    if (value.isNull() || value.isEmpty())
        return QStringLiteral("NULL");
    switch (value.type()) {
    case Value::Type::Char:
    // Doubling inner quotes keeps the literal closed where it should be: O'Neil becomes 'O''Neil'.
    case Value::Type::Memo: return u'\'' + value.text().trimmed().replace(u'\'', QStringLiteral("''")) + u'\'';
    // Day first, so the server's session must read dates in that order.
    case Value::Type::Date: return u'\'' + value.date().toString(QStringLiteral("dd.MM.yyyy")) + u'\'';
    case Value::Type::DateTime: return u'\'' + value.dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + u'\'';
    case Value::Type::Number:
    // Sent as a whole number; 12.3 becomes 12.
    case Value::Type::Currency: return QString::number(qint64(roundHalfAway(value.number(), 0)));
    case Value::Type::Logical: return QStringLiteral("1"); // false is empty, and gave NULL above
    case Value::Type::Binary: return QStringLiteral("0x") + QString::fromLatin1(value.bytes().toHex());
    }
    return QStringLiteral("NULL");
}

} // namespace remit
