/*
 * Appends one incoming file as a row of the yearly archive, leaving the opening, creation or
 * replacement of the table to openPeriodTable. Later failures are gathered in the result's problem
 * text, so that the table is closed and the error log written in one place.
 */
#include "core/logs/log_tables_archive.h"

#include "core/errors/error_log_file.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <QFile>

namespace remit {

LogTableResult arch_zip(DataSession &session, const QString &baseDir, const Clock &clock, const QString &file,
                        const ErrorLog *errorLog)
{
    PeriodTable archive{
        SchemaCatalog::yearlyArchiveName(clock.today()), QStringLiteral("z_in"), {}, QStringLiteral("arch_zip")};
    // The list must be filled before the opening, which takes its first entry when no suffix is
    // free. The numbers are padded to three digits: 7 gives "007".
    for (int n = 0; n <= 999; ++n)
        archive.suffixes << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    SelectGuard guard(session);
    LogTableResult result = openPeriodTable(session, baseDir, archive, errorLog);
    // openPeriodTable has already logged this failure; going on would log it twice.
    if (!result.open)
        return result;
    int number = 0;
    try {
        QFile in(file);
        const bool readable = in.open(QIODevice::ReadOnly);
        const QByteArray contents = readable ? in.readAll() : QByteArray();
        // The row stands even so: it says which file came in.
        session.area(archive.alias).append(Record{Value(clock.now()), Value(file.left(50)), Value::binary(contents)});
        // `open` stays true here, so an unread file shows only in `problem`.
        if (!readable)
            result.problem = QStringLiteral("Cannot read %1: %2").arg(file, in.errorString());
    } catch (const XbaseError &error) {
        number = error.number();
        result.problem = error.message();
    } catch (const std::exception &error) {
        result.problem = QString::fromUtf8(error.what());
    }
    session.close(archive.alias);
    if (!result.problem.isEmpty() && errorLog)
        errorLog->write({number, result.problem, archive.module, {QStringLiteral("Файл: ") + file}});
    return result;
}

} // namespace remit
