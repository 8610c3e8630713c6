#pragma once

#include "platform/xbase/schema.h"

#include <QList>

namespace remit {

// Confirmation, annulment, copying and import carry whole rows of lists and transfers between the
// working, confirmed and staging tables by position (1 = the first field in physical order), which
// is why those tables keep their field order. These are the positions each of them carries.
namespace CopyPositions {
// A working list into v20: 2-17 and 19 (all but the key and the reservation count).
QList<int> confirmList();
// A working transfer into v21: 3-14 (its list and number are given anew).
QList<int> confirmTransfer();
// A confirmed list back into v20_: 3, 5-14, 16 and 19.
QList<int> annulList();
// A confirmed transfer back into v21_: 3 and 5-13.
QList<int> annulTransfer();
// A confirmed list copied into a new working list: 7-14 and 16.
QList<int> copyConfirmedList();
// A confirmed transfer copied into a new working transfer: 5-12.
QList<int> copyConfirmedTransfer();
// A staged list of a package: 3, 9-14, 16, and 19 when the package carries v20__18.
QList<int> importList(bool withTextListName);
// A staged transfer: 3 and 5-14.
QList<int> importTransfer();
} // namespace CopyPositions

// A row of `target` holding the values at `positions` of `from`, each fitted to the field at the
// same position of the target; the other fields as a new row has them (null where they take nulls,
// blank otherwise). A position beyond either row is left out.
Record copyByPosition(const Record &from, const Schema &target, const QList<int> &positions);

} // namespace remit
