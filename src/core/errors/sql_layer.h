#pragma once

#include "platform/xbase/value.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace remit {

class CSFW;
class Clock;
class DataSession;
class Prompter;

// One connection to a relational database server through its driver. No step of this program
// opens one: the handle `ghserver` stays 0 for the whole run, and the layer below meets every
// call with the missing connection. Tests put a scripted driver here.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs `command` once, or (asynchronously) polls it: above 0 done, 0 still running, below 0
    // failed. Result rows go into the cursor `cursor` of `session` when a name is given.
    virtual int execute(const QString &command, const QString &cursor, DataSession *session) = 0;
    virtual void setAsynchronous(bool on) = 0;
    // The driver's last error: its number (0 when it gives none) and its text.
    virtual int errorNumber() const = 0;
    virtual QString errorText() const = 0;
};

// What the layer reaches outside itself.
struct SqlLayerContext {
    SqlConnection *connection = nullptr; // null: ghserver is 0
    CSFW *oapp = nullptr;                // SQLServer, User_Login, User_Role, TimeLevel, LastErr, ErrMessage
    Prompter *prompter = nullptr;        // when there is no application object
    const Clock *clock = nullptr;        // the system clock when null
    QString programDir;                  // LOG\ERRSQL.TXT lies under it
    DataSession *session = nullptr;      // where result cursors live
    QString station;                     // the workstation's network name and user; found when empty
    std::function<void()> discardTypeAhead;
    std::function<void(int ms)> pause; // between two polls; processes events by default
};

// The shared procedures of the database-server query layer.
class SqlLayer {
public:
    explicit SqlLayer(SqlLayerContext context);

    // SQL(command[, cursor[, asynchronous]]): 0 when the server took the command, -1 on failure.
    // Deadlock victims (1205) are tried again, up to 30 times; any other failure is logged, the
    // open transaction rolled back and the user told once. Without arguments -1 at once.
    int SQL(const QList<Value> &args);
    // SQL_COMMAND(command[, cursor[, asynchronous]]): the driver's result, -1 without a
    // connection or with an unusable command. Two arguments whose second is logical: that is the
    // asynchronous mode and there is no cursor.
    int SQL_COMMAND(const QList<Value> &args);
    // Appends one block to LOG\ERRSQL.TXT (the folder and the file are made when missing).
    void SaveLogODBCError(int number, const QString &text, const QString &command);
    // The server's date and time, or the workstation's when the query fails.
    QDate GetDate();
    QDateTime GetDateTime(const QList<Value> &ignored = {});

    // The text the missing connection gives: the box of SQL_COMMAND, the logged and shown error.
    static QString noConnectionText();

private:
    QDateTime now() const;
    Prompter *prompter() const;
    void errMessage(const QString &text);
    void rollBack();
    int poll(const QString &command, const QString &cursor);

    SqlLayerContext m_context;
};

// The text of the wait indicator: frame `frame` (1 to 12) and the seconds since the command began.
QString sqlWaitText(int frame, double seconds);
// The log block for one failure, every line preceded by CR LF and an empty line at its end.
QString sqlLogBlock(const QDateTime &at, int number, const QString &server, const QString &login, const QString &text,
                    const QString &station, const QString &command);
// The message SQL shows for the driver's error `number` and `text`.
QString sqlErrorMessage(int number, const QString &text, bool administrator);
// NULLIF(value): `value` as a literal of a server command.
QString NULLIF(const Value &value);

} // namespace remit
