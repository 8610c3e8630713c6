#pragma once

#include <QString>

namespace remit {

class ReportOutput;
struct TransferEnv;

// What a printout of a list handed to its layout.
struct ListPrintout {
    bool printed = false; // false: the window showed no transfer
    QString mvar[4], mplat[4];
    int pages = 0;
};

// prn_spis: the current list of ListSpis with the transfers of ListPer, in number order (the cursor
// ListP), through the layout rep04w with preview, its pages counted first (prn_sps): the program's
// title, the office line, the sender's account line and address, and up to four payment orders of
// the list's batch; mode 0 a working list, 1 a confirmed one (mtekreg, which read_v25 follows, and
// the layout may call read_v25). Nothing when ListPer shows no transfer; a layout that is missing or
// cannot be read shows its error. ListPer stays on its current transfer.
ListPrintout prn_spis(TransferEnv &env, ReportOutput &reports, int mode);

} // namespace remit
