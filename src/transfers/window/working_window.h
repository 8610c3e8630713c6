#pragma once

#include "transfers/window/list_window.h"
#include "transfers/window/working_controls.h"
#include "transfers/window/working_totals.h"

#include <QString>

namespace remit {

struct TransferEnv;

// "Подготовка переводов" without its widgets: the operator's working lists in ListSpis, the current
// list's transfers in ListPer, with the cursors, totals and focus every list window has (ListWindow),
// the current list's currencies and the next numbers. The window's widgets and remitctl drive the
// same model; the commands that change the lists are WorkingCommands.
class WorkingWindow : public ListWindow {
public:
    static inline const QString Caption = QStringLiteral("Подготовка переводов");

    explicit WorkingWindow(TransferEnv &env);

    // Load: the month's control digit into the public mkontrlraz (find_krz, which may restart the
    // counters of a new month), then the five cursors, empty. False, with nothing made, when the
    // digit is empty: the window does not open.
    bool Load();

    // GetListSpis: the lists anew (marks cleared), put in the grid's order, the first row current,
    // the marked totals anew; MaxNumSpis from them.
    void GetListSpis() override;
    // GetPer: the current list's currencies, its transfers anew (a transfer whose recipient's postal
    // code is not usable turns incomplete, here and in v21_), their totals, MaxNumPer; the first
    // transfer current.
    void GetPer() override;

    // What the rules look at, and RefreshToolBars' flags from it (payment through check_s20).
    WorkingState state() const;
    WorkingFlags RefreshToolBars() const;

    double MaxNumSpis = 1;
    double MaxNumPer = 1;
};

} // namespace remit
