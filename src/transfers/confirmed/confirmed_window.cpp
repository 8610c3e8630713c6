/*
 * Keeps the period the window opened on apart from the public period variables. Load copies the
 * variables into members once the period dialog accepts, and the caption is built from those
 * copies, so Load has to come before Open. GetListSpis reads the variables afresh, then hands over
 * to listsLoaded.
 */
#include "transfers/confirmed/confirmed_window.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/eval/vars.h"
#include "transfers/confirmed/confirmed_dialogs.h"
#include "transfers/confirmed/confirmed_lists.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"

namespace remit {

namespace {

QDate publicDate(const TransferEnv &env, const char *name)
{
    // A missing variable and one that holds something other than a date both give an invalid
    // QDate, so callers test one case.
    const Variable *v = env.vars.find(QString::fromLatin1(name));
    return v && v->value.type() == Value::Type::Date ? v->value.date() : QDate();
}

} // namespace

QDate periodStart(const TransferEnv &env)
{
    return publicDate(env, "mdatain");
}

QDate periodEnd(const TransferEnv &env)
{
    return publicDate(env, "mdataout");
}

ConfirmedWindow::ConfirmedWindow(TransferEnv &env) : ListWindow(env) {}

bool ConfirmedWindow::Load(ConfirmedDialogs &dialogs)
{
    if (!dialogs.period())
        return false;
    m_from = periodStart(m_env);
    m_to = periodEnd(m_env);
    createCursors(SchemaCatalog::confirmedListsCursor());
    return true;
}

void ConfirmedWindow::Open()
{
    ListWindow::Open();
    m_env.windowCaption = periodCaption();
}

QString ConfirmedWindow::periodCaption() const
{
    // The qualifier reaches the free function; unqualified, the name would find this member, which
    // takes no arguments.
    return remit::periodCaption(Caption, m_from, m_to);
}

void ConfirmedWindow::GetListSpis()
{
    GetListSpisConfirmed(m_env, periodStart(m_env), periodEnd(m_env));
    listsLoaded();
}

void ConfirmedWindow::GetPer()
{
    // GetPerItog follows both branches, so the totals also match a cleared transfer list.
    if (takeCurrencies())
        GetPerConfirmed(m_env, lists().value(V20::Key).number());
    else
        clearTransfers();
    GetPerItog();
}

ConfirmedState ConfirmedWindow::state() const
{
    ConfirmedState s;
    s.grid = focusedGrid();
    s.hasList = hasList();
    s.hasTransfer = hasTransfer();
    return s;
}

ConfirmedFlags ConfirmedWindow::RefreshToolBars() const
{
    return confirmedFlags(state());
}

} // namespace remit
