#pragma once

#include <QDate>
#include <QString>

namespace remit {

struct EvalContext;
struct FimLink;
class WorkArea;

// What a reservation run did, in kopecks.
struct ReservationOutcome {
    qint64 listTotal = 0;
    qint64 reserved = 0;
    qint64 unreserved = 0; // what no payment order could take; the user has been told
    int messages = 0;      // 402 messages sent (or answered locally)
};

// write402: reserves a just-confirmed list's amount on the payment orders of its batch. `v20` is the
// caller's area standing on the list's row; `context` evaluates the stored service-code rules and
// holds the session with the tables. Each reservation the server confirms adds its part to the
// order's v23__09 and becomes the list's v20__17; each refusal is shown in its own box and the next
// order is tried. Whatever no order could take is shown once for the list, with its amount.
ReservationOutcome write402(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId,
                            const QDate &listDate);

} // namespace remit
