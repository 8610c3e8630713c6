#pragma once

#include <QtGlobal>

namespace remit {

class ListOperation;

// The batch payment's own writes in its journal (an operation of kind Payment, list_operation.h).
// Each is recorded before the write it describes, with the row as it stands then:
// - recordBatchFreed: a batch row left behind (v22__99 about to become 1);
// - recordOrderFreed: a payment order about to be freed (v23__01 about to become 0), of a batch left
//   behind or of the batch the payment writes anew;
// - recordBatchRow: the payment's own batch row: `recno` the row taken over (0 when a free row is
//   claimed or a row appended; that row must then carry the operation's moment, stamp().at, in
//   v22__06 and its user in v22__05, by which the recovery finds it).
// - recordOrderWritten: an order of the payment's batch about to be written (its row not known
//   yet): from the first such record on, every order carrying the batch key is the payment's, since
//   the batch's earlier orders were all freed (and recorded) before it.
void recordBatchFreed(ListOperation &operation, qint64 recno);
void recordOrderFreed(ListOperation &operation, qint64 recno);
void recordBatchRow(ListOperation &operation, qint64 recno);
void recordOrderWritten(ListOperation &operation, double batch);

// A payment none of whose lists was confirmed put back as it was before: the orders carrying its
// batch freed once it had begun writing them, every order it freed restored where that row is still free, the batch rows it
// freed made live again, and its own batch row restored (taken over) or freed (claimed or
// appended). True when it had written anything.
bool undoPayment(ListOperation &operation);

} // namespace remit
