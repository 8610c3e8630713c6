#pragma once

namespace remit {

struct TransferEnv;

// recount_tarif: checks and charges again every transfer (state 0 or 1) of the marked lists of
// ListSpis (Flag_Sel above 0), in the cursor's present order, or of its current list alone when
// `list` is above 0, before they are paid. Per list it sets the currency values, stops at once with
// -1 after its message for a sender account that is no IBAN or a foreign currency without a rate
// of today, then for each transfer fills the context from it and runs the rules: a transfer that
// passes is charged anew (count_tarif), its amount rows stored again (write_v25), the list's totals
// in ListSpis moved by any difference, and a transfer in state 0 becomes ready; one that fails
// becomes incomplete (state 0), and the result is -1 from then on. Otherwise the result is the sum
// of the differences (new minus stored; 0 when nothing changed). The notice "Идет пересчет
// тарифов..." shows meanwhile; ListSpis is back on its current list at the end. `stopped` (when
// given) tells whether it stopped at a list before the end.
double recount_tarif(TransferEnv &env, double list = 0, bool *stopped = nullptr);

} // namespace remit
