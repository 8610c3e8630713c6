#pragma once

#include <QDateTime>
#include <QString>

namespace remit {

class DataSession;

// The log of the payment-order messages, BASE\v31.dbf: it grows to one row more than `limit` and
// from then on each new exchange overwrites the oldest row (the first in tag v31__01). Text and
// reply are cut to 254 characters. Opens the table shared for the one row and closes it again; the
// selected area stays. Throws what the table engine throws (the table or its tag missing).
void logRequest(DataSession &session, const QString &basePath, const QDateTime &at, const QString &text,
                const QString &reply, qint64 limit = 100000);

// write_prot: one row of the month's log of message 301, when it is open under the alias v31a.
// Any failure costs the row and nothing else.
void write_prot(DataSession &session, const QDateTime &at, const QString &transferCode, const QString &text,
                const QString &reply);

// write_p324: one row of the month's log of message 324 (s31YYMM, open under the alias v31a): the
// moment, 0, the whole message and the reply's first 254 characters. The transfer code is not
// kept. Any failure, a log not open among them, costs the row and nothing else.
void write_p324(DataSession &session, const QDateTime &at, const QString &transferCode, const QString &text,
                const QString &reply);

} // namespace remit
