#pragma once

#include <QDate>
#include <QString>

namespace remit {

struct TransferEnv;

// GetListSpis of the confirmed transfers window: ListSpis (made in the window's layout when the
// session lacks it, emptied otherwise) with the confirmed lists of v20 dated `from` ... `to`, both
// inclusive (none when `from` is after `to`), of every user: in client mode those in state 1, else
// those in state 1 or 2, in record order. A list is shown as the working window shows its lists
// (its transfer account a live account of ListSch, its fee currency in ListVal, its state named in
// ListSostSp; otherwise it is left out), with the totals of its transfers in state 1 or 2 (their
// live amount rows of class 0 in v25) and v20__31 the time of the journal row v20__15 names (empty
// when there is none). No list is marked; the pointer is on the first row.
void GetListSpisConfirmed(TransferEnv &env, const QDate &from, const QDate &to);

// The confirmed window's caption over a period: "Подтвержденные переводы за 05.03.2024" for one
// day, "Подтвержденные переводы за период с 01.03.2024 по 05.03.2024" for more.
QString periodCaption(const QString &caption, const QDate &from, const QDate &to);

} // namespace remit
