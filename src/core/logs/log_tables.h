#pragma once

#include "platform/xbase/schema.h"

#include <QDateTime>
#include <QString>

namespace remit {

class Clock;
class DataSession;
class Prompter;

// How opening a monthly log or the yearly archive went. Whatever happened, the caller goes on: the
// exchange runs without its log, the import without its copy.
struct LogTableResult {
    bool open = false;
    QString setAside; // the name a damaged file was given ("v3124070.dbf"), empty when none
    QString problem;  // why the table is not open, empty when it is
};

// open_prot: opens this month's log of the 301 messages, BASE\v31YYMM.dbf, exclusively under the
// alias v31a, creating it when missing; the caller's selected work area stays selected.
// - A log that another workstation holds is left alone: this run goes on without a log.
// - A damaged log is set aside under the first free name v31YYMM0 ... v31YYMM9 and a new one is
//   begun. A set-aside log is evidence and is never deleted: with all ten names taken the run goes
//   on without a log and says so (through `prompter` when given, and in the result).
LogTableResult open_prot(DataSession &session, const QString &baseDir, const Clock &clock,
                         Prompter *prompter = nullptr);
// open_p324: the same for the 324 messages, BASE\s31YYMM.dbf with its memo file, also as v31a.
LogTableResult open_p324(DataSession &session, const QString &baseDir, const Clock &clock,
                         Prompter *prompter = nullptr);

// The row write_prot appends for one 301 request: the time, the transfer's identifier, 0, the
// request in four pieces of 254 characters (cut at 1016) and the first 254 characters of the reply.
Record prot301Row(const QDateTime &at, const QString &transferId, const QString &request, const QString &reply);
// The row write_p324 appends: the time, 0, the whole request and the first 254 characters of the reply.
Record prot324Row(const QDateTime &at, const QString &request, const QString &reply);

// Opens the table `name` of the base directory exclusively under `alias`, with the rules of the
// logs above: created when missing, a damaged file set aside under the first free name of
// `suffixes` (each followed by ".dbf"), a held one left alone. For the logs and the archive.
LogTableResult openPeriodTable(DataSession &session, const QString &baseDir, const QString &name, const QString &alias,
                               const QStringList &suffixes, Prompter *prompter);

} // namespace remit
