/*
 * Sends commands to the database server over the connection in the context and turns failures into
 * log blocks, rollbacks and message boxes. SQL is the outer call: it runs SQL_COMMAND, logs each
 * failure, repeats deadlock victims and reports the final error. SQL_COMMAND picks the mode and
 * the cursor, then executes once or hands over to poll, which repeats the call until the driver is
 * done. GetDateTime goes through SQL and so shares its retries and messages. The connection,
 * session and application object are borrowed pointers, and the connection must be tested for null
 * before poll is entered.
 */
#include "core/errors/sql_layer.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "core/errors/error_log_file.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/xbase/session/data_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QThread>

namespace remit {

namespace {

// Counts the first attempt as well: 30 executions in all, not 30 repeats.
constexpr int kTries = 30;
constexpr int kDeadlockVictim = 1205;
// The test of @@TRANCOUNT lets the command be sent when no transaction is open, where a bare
// ROLLBACK would be an error; SQL relies on this when it rolls back twice.
const QString kRollBack = QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
const QString kUnusable = QStringLiteral("Невыполнимая команда SQL сервера !!!");

bool mentionsPassword(const QString &command)
{
    return command.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive);
}

QString commandText(const QList<Value> &args)
{
    return !args.isEmpty() && args.first().isText() ? args.first().text() : QString();
}

} // namespace

SqlLayer::SqlLayer(SqlLayerContext context) : m_context(std::move(context))
{
    // The default pause handles pending events and then sleeps, so windows keep repainting during
    // a long command. Event handlers can therefore run in the middle of poll.
    if (!m_context.pause) {
        m_context.pause = [](int ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
            QThread::msleep(ulong(ms));
        };
    }
}

QString SqlLayer::noConnectionText()
{
    return QStringLiteral("Нет соединения с сервером базы данных!");
}

QDateTime SqlLayer::now() const
{
    return m_context.clock ? m_context.clock->now() : QDateTime::currentDateTime();
}

void SqlLayer::errMessage(const QString &text)
{
    if (m_context.oapp)
        m_context.oapp->ErrMessage(text);
    else if (Prompter *p = prompter())
        p->message({text, QStringLiteral("ВНИМАНИЕ!"), MsgIcon::Exclamation, MsgButtons::Ok, 0});
}

Prompter *SqlLayer::prompter() const
{
    // The context's own prompter wins over the application's. The result can be null, so callers
    // test it before use.
    if (m_context.prompter)
        return m_context.prompter;
    return m_context.oapp ? &m_context.oapp->prompter() : nullptr;
}

void SqlLayer::rollBack()
{
    if (!m_context.connection)
        return;
    // Synchronous mode makes the single execute below finish the rollback, since nothing polls
    // here. The mode stays off afterwards; SQL_COMMAND sets it anew before each command.
    m_context.connection->setAsynchronous(false);
    m_context.connection->execute(kRollBack, QString(), m_context.session);
}

void SqlLayer::SaveLogODBCError(int number, const QString &text, const QString &command)
{
    const Paths paths(m_context.programDir);
    QDir().mkpath(paths.log());
    const QString existing = paths.findExisting(QStringLiteral("LOG\\ERRSQL.TXT"));
    QFile file(existing.isEmpty() ? paths.native(QStringLiteral("LOG\\ERRSQL.TXT")) : existing);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the log is a help for support, never a reason to fail the caller
    const QString server = m_context.oapp ? m_context.oapp->SQLServer : QString();
    const QString login = m_context.oapp ? m_context.oapp->User_Login : QString();
    const QString station = m_context.station.isEmpty() ? workstationName() : m_context.station;
    QStringEncoder encoder("windows-1251");
    file.write(encoder.encode(sqlLogBlock(now(), number, server, login, text, station, command)));
}

int SqlLayer::poll(const QString &command, const QString &cursor)
{
    SqlConnection &connection = *m_context.connection;
    // Seconds a command may run before the wait indicator appears.
    const double delay = m_context.oapp ? m_context.oapp->TimeLevel : 3.0;
    const QDateTime start = now();
    QDateTime lastFrame;
    int frame = 0;
    for (;;) {
        const int result = connection.execute(command, cursor, m_context.session);
        // Only 0, still running, keeps the loop going; success and failure both leave at once with
        // the driver's value.
        if (result != 0)
            return result;
        const QDateTime at = now();
        const double seconds = double(start.msecsTo(at)) / 1000.0;
        // With a delay of 3 the first frame appears at the first poll from 3.0 seconds on, later
        // ones at least 100 ms apart, although polls come more often. While frame is 0, lastFrame
        // is not yet valid, so frame is tested first.
        if (seconds >= delay && (frame == 0 || lastFrame.msecsTo(at) >= 100)) {
            // Runs 1 to 12 and wraps: 0 gives 1, 11 gives 12, 12 gives 1. It never returns to 0,
            // which means that nothing has been shown yet.
            frame = frame % 12 + 1;
            lastFrame = at;
            if (Prompter *p = prompter())
                p->showNotice(sqlWaitText(frame, seconds));
        }
        m_context.pause(10);
    }
}

int SqlLayer::SQL_COMMAND(const QList<Value> &args)
{
    if (!m_context.connection) {
        errMessage(noConnectionText());
        return -1;
    }
    if (m_context.discardTypeAhead)
        m_context.discardTypeAhead();
    SqlConnection &connection = *m_context.connection;
    const QString command = commandText(args);
    int result = -1;

    // A null logical as second argument does not count as a mode: it takes the other branch, with
    // no cursor and asynchronous execution.
    if (args.size() == 2 && args.at(1).type() == Value::Type::Logical && !args.at(1).isNull()) {
        const bool asynchronous = args.at(1).logical();
        connection.setAsynchronous(asynchronous);
        result = asynchronous ? poll(command, QString()) : connection.execute(command, QString(), m_context.session);
    } else {
        const Value first = args.isEmpty() ? Value() : args.first();
        if (first.isNull() || !first.isText() || first.text().trimmed().isEmpty()) {
            errMessage(kUnusable);
            // There is no command to log, so the reason takes its place in the block. An empty or
            // blank text gets the last of the three reasons.
            const QString reason = first.isNull() ? QStringLiteral("Значение команды для SQL сервера - NULL")
                : first.type() == Value::Type::Logical ? QStringLiteral("Команда для SQL Server имеет тип Logical")
                                                       : QStringLiteral("Непонятная команда для SQL Server");
            SaveLogODBCError(999, kUnusable, reason);
            if (Prompter *p = prompter())
                p->clearNotice();
            return -1;
        }
        QString cursor = args.size() > 1 && args.at(1).isText() ? args.at(1).text().trimmed() : QString();
        // An open cursor of the same name is closed before the command runs, so its old rows are
        // gone even when the command then fails.
        if (!cursor.isEmpty() && m_context.session && m_context.session->isUsed(cursor))
            m_context.session->close(cursor);
        // Asynchronous unless the third argument is a non-null logical that says otherwise.
        const bool asynchronous = args.size() > 2 && args.at(2).type() == Value::Type::Logical && !args.at(2).isNull()
            ? args.at(2).logical()
            : true;
        connection.setAsynchronous(asynchronous);
        result = asynchronous ? poll(command, cursor) : connection.execute(command, cursor, m_context.session);
    }
    // poll leaves its last frame on the screen, so the notice is cleared here whatever the result.
    if (Prompter *p = prompter())
        p->clearNotice();
    return result;
}

int SqlLayer::SQL(const QList<Value> &args)
{
    if (args.isEmpty())
        return -1;
    const QString command = commandText(args);
    int number = 0;
    QString text;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Only a result above 0 is success; a 0 from a synchronous execution is handled as a
        // failure.
        if (SQL_COMMAND(args) > 0)
            return 0;
        // Number and text are copied before rollBack, because its own execute may replace the
        // driver's last error.
        number = m_context.connection ? m_context.connection->errorNumber() : 0;
        text = m_context.connection ? m_context.connection->errorText() : noConnectionText();
        SaveLogODBCError(number, text, mentionsPassword(command) ? QString() : command);
        if (m_context.oapp)
            m_context.oapp->LastErr = text;
        // The server has already rolled back a deadlock victim's transaction, so the command is
        // repeated without a rollback. Each attempt leaves its own log block; after the thirtieth
        // the loop ends and the error is shown like any other.
        if (number == kDeadlockVictim)
            continue;
        rollBack();
        break;
    }
    const bool administrator = m_context.oapp && m_context.oapp->User_Role == QLatin1String("A");
    const QString message = sqlErrorMessage(number, text, administrator);
    // Runs before the box opens, so that no transaction holds its locks while the user reads. For
    // a deadlock that used up its attempts this is the first rollback.
    rollBack();
    if (Prompter *p = prompter())
        p->message({message, QStringLiteral("ОШИБКА!"), MsgIcon::Stop, MsgButtons::Ok, 0});
    return -1;
}

QDateTime SqlLayer::GetDateTime(const QList<Value> &)
{
    // The workstation's time is set first and replaced only by a valid value from the server, so
    // each failing step below falls back to it.
    QDateTime result = now();
    const QString cursor = QStringLiteral("_tCurDat");
    if (SQL({Value(QStringLiteral("SELECT GETDATE()")), Value(cursor)}) == 0 && m_context.session) {
        if (WorkArea *area = m_context.session->find(cursor)) {
            area->goTop();
            if (!area->eof() && area->schema().count() > 0) {
                const Value first = area->value(0);
                if (first.type() == Value::Type::DateTime && first.dateTime().isValid())
                    result = first.dateTime();
                else if (first.type() == Value::Type::Date && first.date().isValid())
                    result = first.date().startOfDay();
            }
        }
    }
    // Closed on every path, so the helper cursor does not stay behind in the session.
    if (m_context.session)
        m_context.session->close(cursor);
    return result;
}

QDate SqlLayer::GetDate()
{
    return GetDateTime().date();
}

} // namespace remit
