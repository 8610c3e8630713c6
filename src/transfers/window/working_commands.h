#pragma once

#include "transfers/window/working_controls.h"

#include <functional>

namespace remit {

class ReportOutput;
class WorkingDialogs;
class WorkingWindow;

// How a command of the working window ended, and which grid takes the focus afterwards.
using WorkingOutcome = ListOutcome;

// The list and transfer commands of the working window. Each fills the variables of its dialog,
// opens it, and on OK writes the working tables v20_, v21_ and v25_ (free rows claimed under their
// lock) and brings ListSpis, ListPer and ListSum1 up to date in place, as a reload would compute
// them.
class WorkingCommands {
public:
    // `reports` shows the printout and whatever receipt a command makes.
    WorkingCommands(WorkingWindow &window, WorkingDialogs &dialogs, ReportOutput &reports)
        : m_window(window), m_dialogs(dialogs), m_reports(reports)
    {}

    // A new working list (over the current one's sender, currencies and accounts when there is one).
    WorkingOutcome AddNew();
    // The current list's header; its number stays, it leaves any batch it came with.
    WorkingOutcome Edit();
    // The current list, after "Удалить список?".
    WorkingOutcome Delete();
    // New transfers of the current list, one dialog after the other until Cancel.
    WorkingOutcome AddPer();
    // The current transfer: 0 edit, 1 message of the whole list, 2 copy, 3 category of the whole list.
    WorkingOutcome EditPer(int mode = 0);
    // The current transfer, after "Аннулировать перевод?".
    WorkingOutcome DelPer();
    // A new working list as a copy of a confirmed one.
    WorkingOutcome NewCopy();
    // The printout of the current list.
    WorkingOutcome PReport();
    // The import of list packages: runs `importer` when one is plugged in.
    WorkingOutcome Imprt();
    std::function<void()> importer;
    // Shows the window again between two dialogs of one command (adding transfers).
    std::function<void()> refresh;

    // The command a key, a double click or a menu bar stands for (marking is the window's own).
    WorkingOutcome run(const WorkingCommand &command);

    // The last transfer a command wrote (added, edited or copied), 0 before any.
    double lastTransfer() const { return m_lastTransfer; }

private:
    WorkingOutcome editTransfer(int mode);
    WorkingOutcome wholeList(int mode);
    WorkingWindow &m_window;
    WorkingDialogs &m_dialogs;
    ReportOutput &m_reports;
    double m_lastTransfer = 0;
};

} // namespace remit
