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

// One reservation (402) or cancellation (403) message of a run, as it goes out.
struct ReservationMessage {
    QString code;              // "402" or "403"
    qint64 orderRow = 0;       // the payment order's record in v23
    QString orderNumber;       // as the order holds it, trimmed
    qint64 cents = 0;          // the part reserved; 0 for a cancellation
    int sequence = 0;          // of the reservation id
    qint64 reservedBefore = 0; // the order's v23__09 before a reservation, in kopecks
    QString text;              // the message as it travels
};

// Whoever keeps track of a run's messages, so that a run cut short by a crash can tell which went
// out without their replies being recorded: told before each message goes out, after its reply
// came back and was logged, and (a reservation the server accepted) after its part was written to
// the order and its sequence to the list.
class ReservationWatch {
public:
    virtual ~ReservationWatch() = default;
    virtual void sending(const ReservationMessage &message) = 0;
    virtual void replied(const ReservationMessage &message, bool accepted) = 0;
    virtual void recorded(const ReservationMessage &message) = 0;
};

// write402: reserves a just-confirmed list's amount on the payment orders of its batch. `v20` is the
// caller's area standing on the list's row; `context` evaluates the stored service-code rules and
// holds the session with the tables. Each reservation the server confirms adds its part to the
// order's v23__09 and becomes the list's v20__17; each refusal is shown in its own box and the next
// order is tried. Whatever no order could take is shown once for the list, with its amount.
// `watch` (when given) hears of every message.
ReservationOutcome write402(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId,
                            const QDate &listDate, ReservationWatch *watch = nullptr);

} // namespace remit
