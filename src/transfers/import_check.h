#pragma once

#include <QtGlobal>

namespace remit {

class RecountCursor;
struct TransferEnv;

// The result of check_trf when a rule refused a staged transfer.
constexpr double kRuleRefused = 9999999999.99;

// check_trf: the import check of the staged lists of a package or text list, before they become
// working lists. It reads the session's staging areas c20, c21 (with its tag on v21__02) and c25
// (tag on v25__01), and mcheck (1 a package, 0 a text list). For each staged list, in table order,
// it stops at once with -1 after "Установите курсы валют!" for a foreign currency without a rate
// of today; then each staged transfer is checked against the rules (a refusal shows why, gives the
// result kRuleRefused and skips the rest of the list), checked silently with the full check (a
// refusal there makes it incomplete), and charged anew: a package transfer charged less than the
// tariffs give is refused and one charged more is accepted with a warning; a text-list transfer
// charged less is refused and any other takes the computed charges in place of its staged ones.
// Each refusal for charges leaves the computed rows in TEMP\test25.dbf (older dBASE variant).
// The result: 0 every transfer accepted; above 0 the charges the staged rows lacked; kRuleRefused;
// -1 no rate. Staging areas or fields that are missing throw before anything is written.
double check_trf(TransferEnv &env);

// inf_s25: adds every live staged amount row (c25, v25__99 = 0) of the transfer, of any class, to
// the totals of the current row of s21 by its code group.
void inf_s25(TransferEnv &env, RecountCursor &s21, qint64 recno, double transfer);

} // namespace remit
