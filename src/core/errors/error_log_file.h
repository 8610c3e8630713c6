#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace remit {

class Clock;

// The file of the program's error log in the folder LOG of the program directory.
inline const QString LOGFILE = QStringLiteral("ERRLOG.TXT");

// One entry of the error log.
struct ErrorLogEntry {
    int number = 0;
    QString text;
    QString module;
    QStringList details; // further lines between the module and the user, in order
};

// The block of one entry: a line of ten asterisks, the date, two blanks, the time and ten more
// asterisks; then the number, the text, the module, the details, the user and the machine. Every
// line is preceded by CR LF, so blocks stand apart by one empty line.
QString errorLogBlock(const QDateTime &at, const ErrorLogEntry &entry, const QString &user, const QString &machine);

// Where the error log of a run goes: LOG\ + LOGFILE under `programDir` (folder and file made when
// missing), in code page 1251. Writing never fails its caller: the log is a help for support.
struct ErrorLog {
    QString programDir;           // empty: the entry goes nowhere
    QString user;                 // the login, empty before one
    const Clock *clock = nullptr; // the system clock when null

    // False when the entry could not be written.
    bool write(const ErrorLogEntry &entry) const;
};

// The workstation as the logs name it: its network name and the user logged on to it.
QString workstationName();

} // namespace remit
