#pragma once

#include "exchange/central/fim_link.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/window/list_controls.h"

#include <functional>

namespace remit {

class ConfirmedDialogs;
class ConfirmedWindow;
class ReportOutput;
struct TransferEnv;

// The commands of the confirmed transfers window: the view of a list header and of a transfer,
// the printout, and the three that write: the annulment of the current list's batch, the copy of
// the current list into a new working list, and the copy of the current transfer into a working
// list. Confirmed rows are never deleted; annulment only changes their state.
class ConfirmedCommands {
public:
    // `reports` shows the printout and the annulment's receipt.
    ConfirmedCommands(ConfirmedWindow &window, ConfirmedDialogs &dialogs, ReportOutput &reports);

    // The current list's header, every field shown only; nothing is written.
    ListOutcome Edit();
    // The current transfer: ConfirmedEditPer::View shows it, nothing written; ConfirmedEditPer::Copy
    // copies it into the working list the dialog is told.
    ListOutcome EditPer(int mode = 0);
    // Annuls the current list's batch, after "Удалить партию переводов из <count> списка(ов)?": at a
    // post office only its lists not yet sent, elsewhere all of them. The annulled lists stay in
    // the window with their new state; the receipt follows when a transfer was annulled.
    ListOutcome Delete();
    // A new working list as a copy of the current one, after "Создать новый список на основании
    // текущего?".
    ListOutcome NewCopy();
    // The printout of the current list as a confirmed one.
    ListOutcome PReport();

    // The command a key, a double click or a menu bar stands for (marking is the window's own).
    ListOutcome run(const ListCommand &command);

    // What the last annulment did, and the last copy of a list or a transfer (0 before any).
    const LifeCycleResult &lastAnnulment() const { return m_annulment; }
    double lastCopy() const { return m_lastCopy; }

    // The link the annulment's cancellations of reservations go through; the application's
    // settings unless a test puts its own.
    std::function<FimLink(TransferEnv &)> fimLink;

private:
    ConfirmedWindow &m_window;
    ConfirmedDialogs &m_dialogs;
    ReportOutput &m_reports;
    LifeCycleResult m_annulment;
    double m_lastCopy = 0;
};

} // namespace remit
