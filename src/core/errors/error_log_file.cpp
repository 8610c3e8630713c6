/*
 * Formats one error as a text block and appends it to the log under the program directory.
 * ErrorLog::write finds or creates the file, takes the time from its clock and passes everything
 * to errorLogBlock, which touches neither disk nor clock. workstationName supplies the machine
 * line here and the default station of the SQL log.
 */
#include "core/errors/error_log_file.h"

#include "platform/os/clock.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace remit {

QString workstationName()
{
    QString user = qEnvironmentVariable("USER");
    // USER can be unset, for example outside a login shell; the account name then comes from the
    // password database by user id.
    if (user.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
    }
    return QSysInfo::machineHostName() + QStringLiteral(" # ") + user;
}

QString errorLogBlock(const QDateTime &at, const ErrorLogEntry &entry, const QString &user, const QString &machine)
{
    const QString crLf = QStringLiteral("\r\n");
    QString block = crLf + QStringLiteral("********** ") + at.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss"))
        + QStringLiteral(" **********");
    block += crLf + QStringLiteral("Ошибка № ") + QString::number(entry.number);
    block += crLf + entry.text;
    block += crLf + QStringLiteral("Модуль: ") + entry.module;
    for (const QString &line : entry.details)
        block += crLf + line;
    block += crLf + QStringLiteral("Пользователь: ") + user;
    block += crLf + QStringLiteral("Компьютер: ") + machine;
    return block + crLf;
}

bool ErrorLog::write(const ErrorLogEntry &entry) const
{
    if (programDir.isEmpty())
        return false;
    const Paths paths(programDir);
    // The result of mkpath is not looked at: without the folder, open below fails and write
    // returns false.
    QDir().mkpath(paths.log());
    const QString name = QStringLiteral("LOG\\") + LOGFILE;
    const QString existing = paths.findExisting(name);
    QFile file(existing.isEmpty() ? paths.native(name) : existing);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QDateTime at = clock ? clock->now() : QDateTime::currentDateTime();
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(errorLogBlock(at, entry, user, workstationName()));
    // A short write counts as a failure too.
    return file.write(bytes) == bytes.size();
}

} // namespace remit
