#pragma once

#include <QString>

#include <functional>

namespace remit {

class CSFW;
class DesktopView;
class Prompter;

// The tests of data still to be sent, each true when nothing is pending.
struct PendingChecks {
    std::function<bool()> lavit_chk;   // always true
    std::function<bool()> lavit_check; // confirmed lists no exchange file has carried yet
    std::function<bool()> shm_check;   // the day's business not yet exported
};

// The exit questions. In post-office mode (any ClientMode but 1) each pending test is made only while
// no question so far was answered No, and a pending one asks its warning (No preselected); when no
// warning was shown, "Завершить работу?" is asked (Yes preselected). True: quit.
bool confirmShutdown(int clientMode, const PendingChecks &checks, Prompter &prompter);

// Deletes *.cdx, *.bak and *.tmp (any letter case) directly in `tempDir`; other files stay.
// Every failure is ignored.
void deleteWorkFiles(const QString &tempDir);

// The exit routine OnShutdown: hides every window, asks, and on Yes deletes the work files in TEMP
// under the program directory and answers true (the caller quits); on No shows every window again
// and answers false. Without an application object it answers true at once.
bool OnShutdown(CSFW *app, const PendingChecks &checks);

} // namespace remit
