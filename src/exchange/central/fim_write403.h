#pragma once

#include <QDate>

namespace remit {

struct EvalContext;
struct FimLink;
class ReservationWatch;
class WorkArea;

// write403: cancels the list's reservations 1 ... v20__17, once for every payment order of its batch,
// each refusal in its own box. Neither v23__09 nor v20__17 changes. Returns the messages sent.
// `watch` (when given) hears of every message (fim_write402.h).
int write403(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId, const QDate &listDate,
             ReservationWatch *watch = nullptr);

} // namespace remit
