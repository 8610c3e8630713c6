#pragma once

#include <QDate>

namespace remit {

struct EvalContext;
struct FimLink;
class WorkArea;

// write403: cancels the list's reservations 1 ... v20__17, once for every payment order of its batch,
// each refusal in its own box. Neither v23__09 nor v20__17 changes. Returns the messages sent.
int write403(FimLink &link, EvalContext &context, WorkArea &v20, qint64 listId, qint64 batchId, const QDate &listDate);

} // namespace remit
