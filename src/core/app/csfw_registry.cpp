// The services of the application object that no window of the program calls yet: the instance
// registry and the two writers of the error log.

#include "core/app/csfw.h"

namespace remit {

// Keeps one row per window name. With a first window at left 10, top 20, the call returns 1 and
// leaves it there; the second is moved to 15, 43 and gets 2, the third to 20, 66 and gets 3.
int CSFW::AddInstance(InstanceWindow &form)
{
    for (Instance &row : aInstances) {
        if (row.name.compare(form.name, Qt::CaseInsensitive) != 0)
            continue;
        ++row.count;
        // The number never goes down while the row exists, unlike count: after 1 and 2 are opened
        // and one is closed, the next gets 3.
        ++row.number;
        form.left = row.left + 5;
        form.top = row.top + 23;
        row.left = form.left;
        row.top = form.top;
        return row.number;
    }
    aInstances.append({form.name, 1, 1, form.left, form.top});
    return 1;
}

// A name that is not registered is ignored. Removing the row also forgets its number and place, so
// the next window of that name starts again from 1.
void CSFW::RemoveInstance(const QString &formName)
{
    for (qsizetype i = 0; i < aInstances.size(); ++i) {
        if (aInstances[i].name.compare(formName, Qt::CaseInsensitive) != 0)
            continue;
        if (--aInstances[i].count <= 0)
            aInstances.removeAt(i);
        return;
    }
}

ErrorLog CSFW::errorLog() const
{
    // Built anew on each call, so that it carries the login of the moment.
    return ErrorLog{m_programDir, User_Login, m_services.clock};
}

void CSFW::Save_Error(int number, int line, const QString &module, const QString &table, const QString &window,
                      const QString &message, const QString &message2)
{
    ErrorLogEntry entry{number,
                        message,
                        module,
                        {QStringLiteral("Строка: ") + QString::number(line), QStringLiteral("Таблица: ") + table,
                         QStringLiteral("Окно: ") + window}};
    if (!message2.isEmpty())
        entry.details << message2;
    errorLog().write(entry);
}

void CSFW::SaveLogODBCError(int number, const QString &text, const QString &command)
{
    // The test ignores case and looks anywhere in the command; on a hit the label is written with
    // nothing after it.
    const bool secret = command.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
    errorLog().write(
        {number,
         text,
         QStringLiteral("ODBC"),
         {QStringLiteral("Сервер: ") + SQLServer, QStringLiteral("Команда ") + (secret ? QString() : command)}});
}

} // namespace remit
