#include "core/logs/log_tables_archive.h"

#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/xbase/session/data_session.h"

#include <QFile>

namespace remit {

LogTableResult arch_zip(DataSession &session, const QString &baseDir, const Clock &clock, const QString &file,
                        Prompter *prompter)
{
    const QString alias = QStringLiteral("z_in");
    QStringList suffixes;
    for (int n = 0; n <= 999; ++n)
        suffixes << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    SelectGuard guard(session);
    LogTableResult result =
        openPeriodTable(session, baseDir, SchemaCatalog::yearlyArchiveName(clock.today()), alias, suffixes, prompter);
    if (!result.open)
        return result;
    try {
        QFile in(file);
        const QByteArray contents = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        session.area(alias).append(Record{Value(clock.now()), Value(file.left(50)), Value::binary(contents)});
    } catch (const std::exception &error) {
        result.problem = QString::fromUtf8(error.what());
    }
    session.close(alias);
    return result;
}

} // namespace remit
