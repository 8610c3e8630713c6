#pragma once

#include "platform/xbase/schema.h"

#include <QDateTime>
#include <QString>

namespace remit {

class Clock;
class DataSession;
struct ErrorLog;

// How opening a monthly log or the yearly archive went. Whatever happened, the caller goes on: the
// exchange runs without its log, the import without its copy.
struct LogTableResult {
    bool open = false;
    QString setAside; // the name a damaged file was given ("v3124070.dbf"), empty when none
    QString problem;  // what could not be done (why the table is not open), empty when all went well
};

// open_prot: opens this month's log of the 301 messages, BASE\v31YYMM.dbf, exclusively under the
// alias v31a, creating it when missing; the caller's selected work area stays selected.
// - A damaged log is set aside under the first free name v31YYMM0 ... v31YYMM9 and a new one is
//   begun. With all ten names taken, the copy v31YYMM0 is deleted and the damaged log takes its
//   name, so the month is logged again.
// - A log that another workstation holds is sound and never renamed from under its holder: this
//   run goes on without a log.
// Nothing is shown and the caller always goes on; what could not be done goes to `errorLog`.
LogTableResult open_prot(DataSession &session, const QString &baseDir, const Clock &clock,
                         const ErrorLog *errorLog = nullptr);
// open_p324: the same for the 324 messages, BASE\s31YYMM.dbf with its memo file, also as v31a.
LogTableResult open_p324(DataSession &session, const QString &baseDir, const Clock &clock,
                         const ErrorLog *errorLog = nullptr);

// The row write_prot appends for one 301 request: the time, the transfer's identifier, 0, the
// request in four pieces of 254 characters (cut at 1016) and the first 254 characters of the reply.
Record prot301Row(const QDateTime &at, const QString &transferId, const QString &request, const QString &reply);
// The row write_p324 appends: the time, 0, the whole request and the first 254 characters of the reply.
Record prot324Row(const QDateTime &at, const QString &request, const QString &reply);

// A table of the base directory that open_prot, open_p324 and arch_zip open: its name, its alias,
// the suffixes of its set-aside copies (each followed by ".dbf") and the procedure named in the
// error log.
struct PeriodTable {
    QString name;
    QString alias;
    QStringList suffixes;
    QString module;
};

// Opens the table exclusively under its alias by the rules of the logs above: created when missing,
// a damaged file set aside under the first free suffix (the first suffix reused when none is free),
// a held one left alone. Never throws and shows nothing; a failure goes to `errorLog`.
LogTableResult openPeriodTable(DataSession &session, const QString &baseDir, const PeriodTable &table,
                               const ErrorLog *errorLog);

} // namespace remit
