/*
 * Fills the window's model from the tables and condenses it into the state that the control rules
 * read. Load comes first, because it creates the cursors that the two loading methods and state()
 * work on.
 */
#include "transfers/window/working_window.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

namespace remit {

WorkingWindow::WorkingWindow(TransferEnv &env) : ListWindow(env) {}

bool WorkingWindow::Load()
{
    const QString digit = find_krz(m_env);
    if (digit.trimmed().isEmpty())
        return false;
    m_env.vars.assign(QStringLiteral("mkontrlraz"), Value(digit));
    createCursors(SchemaCatalog::schema(QStringLiteral("ListSpis")));
    return true;
}

void WorkingWindow::GetListSpis()
{
    // The `remit::` is needed: inside the class the plain name finds this method, not the function
    // that loads the rows and returns the next list number.
    MaxNumSpis = remit::GetListSpis(m_env);
    listsLoaded();
}

void WorkingWindow::GetPer()
{
    if (takeCurrencies()) {
        MaxNumPer = remit::GetPer(m_env, lists().value(V20::Key).number());
    } else {
        clearTransfers();
        MaxNumPer = 1;
    }
    // Runs on both paths, so the totals also follow when the transfers were just cleared.
    GetPerItog();
}

WorkingState WorkingWindow::state() const
{
    WorkingState s;
    s.grid = focusedGrid();
    s.hasList = hasList();
    s.listWorking = s.hasList && lists().value(V20::State).number() == 0;
    s.hasTransfer = hasTransfer();
    // Without a current list the payment check is not run at all.
    s.payable = s.hasList && check_s20(m_env);
    return s;
}

WorkingFlags WorkingWindow::RefreshToolBars() const
{
    return workingFlags(state());
}

} // namespace remit
