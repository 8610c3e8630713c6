#pragma once

#include "platform/xbase/schema.h"
#include "transfers/window/list_controls.h"
#include "transfers/window/list_totals.h"

#include <QString>

#include <functional>

namespace remit {

class WorkArea;
struct TransferEnv;

// What the two list windows of the transfers share without their widgets: the cursors of their
// data session (the lists ListSpis, the current list's transfers ListPer, the fee rows ListPerSum,
// the totals ListSum and ListSum1, the lookup cursors), the order of the lists, the current list
// with its currencies and transfers, the totals of the marked lists and of the current list, and
// the grid that has the focus. A window fills in which lists and which transfers it loads.
class ListWindow {
public:
    explicit ListWindow(TransferEnv &env);
    virtual ~ListWindow();
    ListWindow(const ListWindow &) = delete;
    ListWindow &operator=(const ListWindow &) = delete;

    TransferEnv &env() const { return m_env; }

    // The opening's loads: the lookup cursors, the lists in the grid's order, the first list current
    // and its transfers.
    virtual void Open();
    // ReLoad: the lookup cursors anew, the lists, the first list's transfers.
    virtual void ReLoad();
    // GetListSpis: the lists anew (marks cleared), put in the grid's order, the first row current,
    // the marked totals anew.
    virtual void GetListSpis() = 0;
    // GetPer: the current list's currencies and transfers anew, their totals; the first transfer
    // current.
    virtual void GetPer() = 0;
    void GetPerItog();
    // GetSelSpis: the marked totals anew; the window's every refresh runs it.
    void GetSelSpis();

    // The focus: entering a grid makes it CursorTek and the window's SourceTable ("LISTSPIS" or
    // "LISTPER"); empty CursorTek counts as the lists grid.
    void enterGrid(ListGrid grid);
    ListGrid focusedGrid() const;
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

    ListCurrencies currencies;

protected:
    // The five cursors, empty, ListSpis in the layout `lists`; those the session has already stay.
    void createCursors(const Schema &lists);
    // After the lists are loaded: the grid's order, the first row current, the marked totals.
    void listsLoaded();
    // The current list's currencies (none without a current list), with ListVal on its transfer
    // currency, where the dialogs find it. True when a list is current.
    bool takeCurrencies();
    // ListPer emptied, for a window without a current list.
    void clearTransfers();

    TransferEnv &m_env;
};

} // namespace remit
