#pragma once

#include "transfers/window/working_controls.h"
#include "transfers/window/working_totals.h"

#include <QString>

#include <functional>

namespace remit {

class WorkArea;
struct TransferEnv;

// "Подготовка переводов" without its widgets: the window's cursors in its data session (the
// operator's working lists ListSpis, the current list's transfers ListPer, the fee rows ListPerSum,
// the totals ListSum and ListSum1, the lookup cursors), their loads, the current list's
// currencies, the next numbers and the focused grid. The window's widgets and remitctl drive the
// same model; the commands that change the lists are WorkingCommands.
class WorkingWindow {
public:
    static inline const QString Caption = QStringLiteral("Подготовка переводов");

    explicit WorkingWindow(TransferEnv &env);
    WorkingWindow(const WorkingWindow &) = delete;
    WorkingWindow &operator=(const WorkingWindow &) = delete;

    TransferEnv &env() const { return m_env; }

    // Load: the month's control digit into the public mkontrlraz (find_krz, which may restart the
    // counters of a new month), then the five cursors, empty. False, with nothing made, when the
    // digit is empty: the window does not open.
    bool Load();
    // The opening's loads: the lookup cursors, the lists in the grid's order, the first list current
    // and its transfers.
    void Open();
    // ReLoad: the lookup cursors anew, the lists, the first list's transfers.
    void ReLoad();

    // GetListSpis: the lists anew (marks cleared), put in the grid's order, the first row current,
    // the marked totals anew; MaxNumSpis from them.
    void GetListSpis();
    // GetPer: the current list's currencies, its transfers anew (a transfer whose recipient's postal
    // code is not usable turns incomplete, here and in v21_), their totals, MaxNumPer; the first
    // transfer current.
    void GetPer();
    void GetPerItog();
    // GetSelSpis: the marked totals anew; the window's every refresh runs it.
    void GetSelSpis();

    // What the rules look at, and RefreshToolBars' flags from it (payment through check_s20).
    WorkingState state() const;
    WorkingFlags RefreshToolBars() const;

    // The focus: entering a grid makes it CursorTek and the window's SourceTable ("LISTSPIS" or
    // "LISTPER"); empty CursorTek counts as the lists grid.
    void enterGrid(WorkingGrid grid);
    WorkingGrid focusedGrid() const;
    QString CursorTek;
    QString SourceTable() const;

    // The grid's order of the lists, applied after each load; by list number descending unless the
    // window's grid puts its own sort.
    std::function<void()> orderLists;

    WorkArea &lists() const;
    WorkArea &transfers() const;
    bool hasList() const;
    bool hasTransfer() const;
    // The current list's key, 0 without one.
    double listKey() const;
    // Makes the list of that key the current row of ListSpis; false when it is not shown.
    bool goToList(double key);
    // Makes the transfer of that key the current row of ListPer; false when it is not shown.
    bool goToTransfer(double key);

    WorkingCurrencies currencies;
    double MaxNumSpis = 1;
    double MaxNumPer = 1;

private:
    void createCursors();
    TransferEnv &m_env;
};

} // namespace remit
