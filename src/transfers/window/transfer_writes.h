#pragma once

#include "platform/xbase/schema.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace remit {

class LookupRows;
class RecordSource;
class Vars;
struct ContextTransfer;
struct TransferEnv;

// How the list windows write a transfer the transfer dialog accepted into the working tables: the
// values the dialog decides, the recipient's address row, the free row it goes to, and the copy of
// a transfer into another working list, which both windows make alike.

// The free row of a working table a new row goes to: the first row in record order whose state
// says it is free, claimed under its lock, or a new row. Only the state is read of the rows passed.
qint64 claimWorkingRow(RecordSource &source, const QString &stateField, const std::function<bool(double)> &isFree,
                       const Record &values);

// The recipient's address row after the dialog: a person's found or made by find_fizl, an
// organisation's by find_org starting from `base`; also left in pr32_, which the caller declares.
double recipientAddress(TransferEnv &env, double base);

// Where find_org starts when an account transfer is edited or copied: the transfer's own address
// row while the organisation chosen is still the owner of the account the transfer was stored with,
// otherwise the organisation's current address (0). The owner is found through the account, so an
// account key is never compared with an organisation key.
double baseAddress(LookupRows &lookups, const ContextTransfer &transfer, double organisation);

// The fields of a transfer the dialog decides, as adding, editing and copying write them: the
// number, the recipient's account and address, the flag string, direction, category, notice, the
// message of payment code, text and note, and the word count.
QList<std::pair<QString, Value>> dialogFields(const Vars &vars, double number, double address);

// The copy of `transfer` after the dialog's OK in COPY into the working list pr00 the dialog
// found: entered now, numbered one after the highest number of every v21_ row of that list, free
// ones included (1 for a list without any), ready, in a free row of v21_ claimed under its lock or
// a new one; then its amount rows (pr05 and the fee buffer ListPerSum, emptied). The new
// transfer's key.
double copyTransfer(TransferEnv &env, LookupRows &lookups, const ContextTransfer &transfer);

} // namespace remit
