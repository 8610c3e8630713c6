/*
 * Builds the two texts stored with an error. statusListing writes the program's folders and
 * versions, then for each data session its open tables through listArea and its settings through
 * listSettings. memoryListing collects the variables, sorts them and prints each value through
 * shown, unless isSecretName or isSecretText holds it back. Both only read what they are given and
 * end their lines with CR LF.
 */
#include "core/errors/error_handler_listings.h"

#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/session/work_area.h"
#include "platform/xbase/table/table.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <zlib.h>

#include <algorithm>

namespace remit {

namespace {

// Takes the place of a withheld value; the variable's name, scope and type letter are still
// listed.
const QString kLeftOut = QStringLiteral("(значение не показано)");

QString yesNo(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Null is tested before the type because a null Value carries a type too and would otherwise be
// read as an ordinary value of it.
QString shown(const Value &v)
{
    if (v.isNull())
        return QStringLiteral(".NULL.");
    switch (v.type()) {
    case Value::Type::Char: return u'"' + v.text() + u'"';
    // Memos are cut to 254 characters, while Char values are printed whole.
    case Value::Type::Memo: return u'"' + v.text().left(254) + u'"';
    // Uses the value's own decimals, at most 10, or six when they are negative: 2.5 with two
    // decimals gives 2.50, with -1 it gives 2.500000.
    case Value::Type::Number: return QString::number(v.number(), 'f', v.decimals() >= 0 ? qMin(v.decimals(), 10) : 6);
    // The units are ten-thousandths: 12500 prints as 1.2500.
    case Value::Type::Currency: return QString::number(double(v.currencyUnits()) / 10000.0, 'f', 4);
    case Value::Type::Date:
        return v.date().isValid() ? v.date().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("  .  .    ");
    case Value::Type::DateTime:
        return v.dateTime().isValid() ? v.dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                      : QStringLiteral("  .  .       :  :  ");
    case Value::Type::Logical: return v.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    // Only the size is given, since raw bytes would make the text unreadable.
    case Value::Type::Binary: return QStringLiteral("(%1 байт)").arg(v.bytes().size());
    }
    return {};
}

void listArea(QTextStream &out, const WorkArea &area, bool selected)
{
    const RecordSource &source = area.source();
    out << QStringLiteral("  %1Рабочая область %2: %3, псевдоним %4\r\n")
               .arg(selected ? QStringLiteral("* ") : QString())
               .arg(area.number())
               .arg(source.name(), area.alias());
    // Path, lock and code page exist only for a Table. Any other source takes the else branch and
    // is listed as a cursor in memory.
    if (const auto *table = dynamic_cast<const Table *>(&source)) {
        out << QStringLiteral("      файл %1, %2, кодовая страница %3\r\n")
                   .arg(table->path(),
                        table->isExclusive() ? QStringLiteral("монопольно") : QStringLiteral("совместно"))
                   .arg(table->codePage());
        if (table->hasIndexFile())
            out << QStringLiteral("      индексный файл %1\r\n").arg(table->indexPath());
        if (table->isFileLocked())
            out << QStringLiteral("      заблокирован файл\r\n");
    } else {
        out << QStringLiteral("      курсор в памяти\r\n");
    }
    const QStringList tags = source.tagNames();
    if (!tags.isEmpty())
        out << QStringLiteral("      теги: %1\r\n").arg(tags.join(QStringLiteral(", ")));
    // An empty order means physical record order. The marks at the end appear only when they
    // apply, as in "запись 5 из 20, EOF".
    out << QStringLiteral("      порядок: %1%2, запись %3 из %4%5%6%7\r\n")
               .arg(area.order().isEmpty() ? QStringLiteral("физический") : area.order(),
                    area.isDescending() ? QStringLiteral(" (по убыванию)") : QString())
               .arg(area.recno())
               .arg(area.recordCount())
               .arg(area.bof() ? QStringLiteral(", BOF") : QString(), area.eof() ? QStringLiteral(", EOF") : QString(),
                    area.hasFilter() ? QStringLiteral(", фильтр") : QString());
    out << QStringLiteral("      связи: нет\r\n");
}

void listSettings(QTextStream &out, const SessionSettings &s)
{
    out << QStringLiteral(
               "  Установки: DATE %1, HOURS 24, POINT \"%2\", SEPARATOR \"%3\", CURRENCY \"%4\" %5, DECIMALS %6\r\n")
               .arg(s.dateFormat, QString(s.point), QString(s.separator), s.currencySymbol,
                    s.currencySymbolAfter ? QStringLiteral("RIGHT") : QStringLiteral("LEFT"))
               .arg(s.decimals);
    // The lock retry time is kept in milliseconds and shown in whole seconds, the remainder
    // dropped: 2500 prints as 2.
    out << QStringLiteral("    EXACT %1, DELETED %2, EXCLUSIVE %3, MULTILOCKS %4, REPROCESS %5 с, NULL %6, NEAR %7, "
                          "MEMOWIDTH %8, CODEPAGE %9\r\n")
               .arg(yesNo(s.exact), yesNo(s.deletedHidden), yesNo(s.exclusiveByDefault), yesNo(s.multipleLocks))
               .arg(s.lockRetryMs / 1000)
               .arg(yesNo(s.nullsAccepted), yesNo(s.nearestOnFailedSeek))
               .arg(s.memoWidth)
               .arg(s.codePage);
}

} // namespace

// Parts of the context that are missing only shorten the listing: without variables, or without
// mbasepath among them, the base folder's line is left out.
QString statusListing(const ErrorHandlerContext &context, const QDateTime &now)
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("Состояние программы на %1\r\n\r\n").arg(now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    out << QStringLiteral("Каталог программы: %1\r\n").arg(QDir::toNativeSeparators(context.programDir));
    out << QStringLiteral("Текущий каталог: %1\r\n").arg(QDir::toNativeSeparators(QDir::currentPath()));
    if (context.vars) {
        if (const Variable *base = context.vars->find(QStringLiteral("mbasepath")))
            out << QStringLiteral("Каталог базы: %1\r\n").arg(base->value.text());
    }
    out << QStringLiteral("Путь поиска: DATA;BITMAPS;REPORTS;TEMP\r\n");
    // Both calls report the library loaded at run time, which can differ from the one the program
    // was built against.
    out << QStringLiteral("Библиотеки: Qt %1, zlib %2\r\n")
               .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(zlibVersion()));
    out << QStringLiteral("Версия: %1 от %2\r\n").arg(context.version.fileVersion, context.version.comments);

    // Calling an empty std::function would throw, so a context without one counts as having no
    // sessions.
    const QList<ListedSession> sessions = context.sessions ? context.sessions() : QList<ListedSession>();
    for (const ListedSession &listed : sessions) {
        if (!listed.session)
            continue;
        const DataSession &session = *listed.session;
        out << QStringLiteral("\r\nСеанс данных: %1, выбрана область %2\r\n")
                   .arg(listed.owner)
                   .arg(session.selectedNumber());
        const QStringList aliases = session.aliases();
        if (aliases.isEmpty())
            out << QStringLiteral("  открытых таблиц нет\r\n");
        for (const QString &alias : aliases) {
            // The area is looked up again by its alias and skipped when not found. Comparing
            // numbers picks out the selected one, which listArea marks with an asterisk.
            if (const WorkArea *area = session.find(alias))
                listArea(out, *area, area->number() == session.selectedNumber());
        }
        listSettings(out, session.settings());
    }
    out.flush();
    return text;
}

// Looks for the fragments anywhere in the name and in any case, so Login_Pass matches, and so does
// a harmless name such as PASSPORT. PIN must stand between underscores or the ends of the name:
// USER_PIN matches, SPINNER does not. PR03 counts only at the start.
bool isSecretName(const QString &name)
{
    static const QRegularExpression secret(QStringLiteral("PASS|PWD|PSW|PAROL|SECRET|TOKEN|(^|_)PIN($|_)|^PR03"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

// Catches secrets kept under an ordinary name, by their content. Blanks at both ends are ignored
// on either side.
bool isSecretText(const QString &text, const QString &loginPassword)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The prefix with which encoded Argon2 password hashes begin.
    if (trimmed.startsWith(QLatin1String("$argon2")))
        return true;
    const QString kept = loginPassword.trimmed();
    // Every string contains the empty one, so without the first test each non-blank text would be
    // withheld before a login. The password is also found inside a longer text, but only in the
    // same case.
    return !kept.isEmpty() && trimmed.contains(kept);
}

QString memoryListing(const Vars *vars, const QString &loginPassword)
{
    // Holds a pointer to the variable, used after forEach has returned. Vars must therefore pass
    // references to the variables it keeps, and must not change until the listing is finished.
    struct Line {
        QString name;
        int frame;
        const Variable *var;
    };
    QList<Line> lines;
    // Without variables the listing consists of the totals line with zeros.
    if (vars)
        vars->forEach([&](const QString &name, int frame, const Variable &var) { lines.append({name, frame, &var}); });
    // Frame 0, the public variables, comes first, then the private ones frame by frame, by name
    // within each. A name present in several frames gets a line for each.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
        return a.frame != b.frame ? a.frame < b.frame : a.name < b.name;
    });

    // The name is checked for values of every type, the content only for text. Array elements are
    // judged by the name of their array.
    const auto valueText = [&](const QString &name, const Value &v) {
        if (isSecretName(name) || (v.isText() && isSecretText(v.text(), loginPassword)))
            return kLeftOut;
        return shown(v);
    };

    QString text;
    QTextStream out(&text);
    int publics = 0;
    int privates = 0;
    for (const Line &l : lines) {
        const Variable &var = *l.var;
        const QString scope = l.frame == 0 ? QStringLiteral("Pub") : QStringLiteral("Priv %1").arg(l.frame);
        (l.frame == 0 ? publics : privates) += 1;
        // The order of the tests matters: the plain value is read only when the variable is
        // defined and is neither an object nor an array.
        if (!var.defined) {
            // Negative widths pad on the right, to 12 and 8 characters; a longer name is not cut
            // and shifts the rest of its line.
            out << QStringLiteral("%1 %2 U\r\n").arg(l.name, -12).arg(scope, -8);
        } else if (var.object) {
            out << QStringLiteral("%1 %2 O  %3\r\n").arg(l.name, -12).arg(scope, -8).arg(var.object->className());
        } else if (var.isArray) {
            out << QStringLiteral("%1 %2 A\r\n").arg(l.name, -12).arg(scope, -8);
            const int columns = var.columns == 0 ? 1 : var.columns;
            for (int i = 0; i < var.elements.size(); ++i) {
                // Elements lie row by row, and subscripts count from 1. With three columns, i = 4
                // gives (2,2); zero columns means one dimension, where it gives (5).
                const QString subscript = var.columns == 0
                    ? QStringLiteral("(%1)").arg(i + 1)
                    : QStringLiteral("(%1,%2)").arg(i / columns + 1).arg(i % columns + 1);
                const Value &e = var.elements[i];
                out << QStringLiteral("   %1 %2  %3\r\n")
                           .arg(subscript, -18)
                           .arg(QChar::fromLatin1(e.typeLetter()))
                           .arg(valueText(l.name, e));
            }
        } else {
            out << QStringLiteral("%1 %2 %3  %4\r\n")
                       .arg(l.name, -12)
                       .arg(scope, -8)
                       .arg(QChar::fromLatin1(var.value.typeLetter()))
                       .arg(valueText(l.name, var.value));
        }
    }
    // An array counts as one variable whatever its size, and undefined ones count too, so the
    // first number is the sum of the other two.
    out << QStringLiteral("\r\n%1 переменных: общих %2, частных %3\r\n").arg(lines.size()).arg(publics).arg(privates);
    out.flush();
    return text;
}

} // namespace remit
