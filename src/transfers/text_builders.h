#pragma once

#include <QString>

namespace remit {

struct TransferEnv;

// Lines the printouts and exchange records put together from settings and reference rows.

// form_npost: the office line, [Office] NamePost of CONFIG.INI; at a post office (not a client
// installation) followed by the office's name, " УНП " and its taxpayer number, and its address,
// each only when set.
QString form_npost(TransferEnv &env);

// form_adr: the address of the sender organisation of the current list of ListSpis, from its
// current address row: postal code, country, region and locality, street with its type, house,
// building, flat and telephone, each followed by a blank; empty when it has no address row.
QString form_adr(TransferEnv &env);

// find_tstr: " " and the short form of the street type in lower case; empty for a code of 0 or less
// or one that is not a street type.
QString find_tstr(TransferEnv &env, double code);

} // namespace remit
