#include "core/logs/log_tables.h"

#include "core/errors/error_log_file.h"
#include "core/schema/schema_catalog.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/table/table.h"
#include "platform/xbase/xbase_error.h"

#include <QDir>
#include <QFile>

namespace remit {

namespace {

// The companions a table file may have; they move with it.
const QStringList kCompanions = {QStringLiteral(".fpt"), QStringLiteral(".cdx")};

// Only a file the engine cannot read as a table is set aside. A file another workstation holds,
// or one this user may not open, is sound: renaming it would take the log from under its holder
// (a rename succeeds on an open file here) and start a second log of the same month.
bool isDamaged(const XbaseError &error)
{
    switch (error.number()) {
    case XbaseError::NotATable:
    case XbaseError::TableCorrupt:
    case XbaseError::MemoFileMissing: return true;
    default: return false;
    }
}

QString entry(const QString &dir, const QString &name)
{
    return Paths::findEntry(dir, name);
}

// Moves NAME.dbf and its companions to TARGET.*; a stray companion that already bears the target
// name belongs to no table and goes first.
void setAside(const QString &dir, const QString &name, const QString &target)
{
    const QString table = entry(dir, name + QStringLiteral(".dbf"));
    if (!QFile::rename(dir + u'/' + table, dir + u'/' + target + QStringLiteral(".dbf")))
        throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot rename %1.").arg(table));
    for (const QString &ext : kCompanions) {
        const QString companion = entry(dir, name + ext);
        if (companion.isEmpty())
            continue;
        const QString stray = entry(dir, target + ext);
        if (!stray.isEmpty())
            QFile::remove(dir + u'/' + stray);
        QFile::rename(dir + u'/' + companion, dir + u'/' + target + ext);
    }
}

// Removes a set-aside copy and its companions, to make room for the next.
void removeCopy(const QString &dir, const QString &target)
{
    for (const QString &ext : QStringList{QStringLiteral(".dbf")} + kCompanions) {
        const QString file = entry(dir, target + ext);
        if (!file.isEmpty() && !QFile::remove(dir + u'/' + file))
            throw XbaseError(XbaseError::AccessDenied, QStringLiteral("Cannot delete %1.").arg(file));
    }
}

void logFailure(const ErrorLog *errorLog, const PeriodTable &table, int number, const QString &problem)
{
    if (errorLog)
        errorLog->write({number, problem, table.module, {QStringLiteral("Таблица: ") + table.name}});
}

QString piece(const QString &text, int index)
{
    return text.mid(index * 254, 254);
}

} // namespace

LogTableResult openPeriodTable(DataSession &session, const QString &baseDir, const PeriodTable &period,
                               const ErrorLog *errorLog)
{
    LogTableResult result;
    SelectGuard guard(session);
    try {
        session.close(period.alias);
        const Schema schema = SchemaCatalog::schema(period.name);
        const QString file = entry(baseDir, period.name + QStringLiteral(".dbf"));
        const QString fresh = baseDir + u'/' + period.name + QStringLiteral(".dbf");
        std::unique_ptr<Table> table;
        if (file.isEmpty()) {
            table = Table::create(fresh, schema);
        } else {
            try {
                TableOptions exclusive;
                exclusive.mode = OpenMode::Exclusive;
                table = Table::open(baseDir + u'/' + file, exclusive);
            } catch (const XbaseError &error) {
                if (!isDamaged(error))
                    throw;
                QString target;
                for (const QString &suffix : period.suffixes) {
                    if (entry(baseDir, period.name + suffix + QStringLiteral(".dbf")).isEmpty()) {
                        target = period.name + suffix;
                        break;
                    }
                }
                if (target.isEmpty()) {
                    // Every name is taken: the first copy makes room, so that the period is logged again.
                    target = period.name + period.suffixes.first();
                    removeCopy(baseDir, target);
                }
                setAside(baseDir, period.name, target);
                result.setAside = target + QStringLiteral(".dbf");
                table = Table::create(fresh, schema);
            }
        }
        session.use(std::shared_ptr<RecordSource>(std::move(table)), period.alias, false);
        result.open = true;
    } catch (const std::exception &error) {
        // The log is a record of the exchange, never a reason to stop it.
        session.close(period.alias);
        result.open = false;
        result.problem = QString::fromUtf8(error.what());
        const auto *xbase = dynamic_cast<const XbaseError *>(&error);
        logFailure(errorLog, period, xbase ? xbase->number() : 0, result.problem);
    }
    return result;
}

namespace {

QStringList digitSuffixes()
{
    QStringList suffixes;
    for (int n = 0; n <= 9; ++n)
        suffixes << QString::number(n);
    return suffixes;
}

} // namespace

LogTableResult open_prot(DataSession &session, const QString &baseDir, const Clock &clock, const ErrorLog *errorLog)
{
    return openPeriodTable(session, baseDir,
                           {SchemaCatalog::monthlyLogName(clock.today()), QStringLiteral("v31a"), digitSuffixes(),
                            QStringLiteral("open_prot")},
                           errorLog);
}

LogTableResult open_p324(DataSession &session, const QString &baseDir, const Clock &clock, const ErrorLog *errorLog)
{
    return openPeriodTable(session, baseDir,
                           {SchemaCatalog::monthly324LogName(clock.today()), QStringLiteral("v31a"), digitSuffixes(),
                            QStringLiteral("open_p324")},
                           errorLog);
}

Record prot301Row(const QDateTime &at, const QString &transferId, const QString &request, const QString &reply)
{
    const QString logged = request.left(1016);
    return Record{Value(at),
                  Value(transferId.left(20)),
                  Value(0),
                  Value(piece(logged, 0)),
                  Value(piece(logged, 1)),
                  Value(piece(logged, 2)),
                  Value(piece(logged, 3)),
                  Value(reply.left(254))};
}

Record prot324Row(const QDateTime &at, const QString &request, const QString &reply)
{
    return Record{Value(at), Value(0), Value::memo(request), Value(reply.left(254))};
}

} // namespace remit
