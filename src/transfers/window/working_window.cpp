#include "transfers/window/working_window.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/lists/list_life_cycle.h"
#include "transfers/lists/list_numbering.h"
#include "transfers/lists/list_transfers.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");
const QString kListPer = QStringLiteral("ListPer");

} // namespace

WorkingWindow::WorkingWindow(TransferEnv &env) : m_env(env) {}

bool WorkingWindow::Load()
{
    const QString digit = find_krz(m_env);
    if (digit.trimmed().isEmpty())
        return false;
    m_env.vars.assign(QStringLiteral("mkontrlraz"), Value(digit));
    createCursors();
    return true;
}

void WorkingWindow::createCursors()
{
    SelectGuard keepSelection(m_env.session);
    for (const char *name : {"ListSpis", "ListPer", "ListPerSum", "ListSum", "ListSum1"}) {
        const QString alias = QString::fromLatin1(name);
        if (!m_env.session.find(alias))
            m_env.session.createCursor(alias, SchemaCatalog::schema(alias), false);
    }
}

void WorkingWindow::Open()
{
    ReLoad();
}

void WorkingWindow::ReLoad()
{
    reloadLookupCursors(m_env);
    GetListSpis();
    GetPer();
}

void WorkingWindow::GetListSpis()
{
    MaxNumSpis = remit::GetListSpis(m_env);
    if (orderLists)
        orderLists();
    else
        sortListsByNumber(m_env);
    lists().goTop();
    GetSelSpis();
}

void WorkingWindow::GetPer()
{
    LookupRows lookups(m_env.session);
    WorkArea &l = lists();
    const bool any = !l.eof();
    currencies = WorkingCurrencies::of(lookups, any ? l.value(V20::Currency).number() : 0,
                                       any ? l.value(V20::FeeCurrency).number() : 0);
    // The dialogs find the list's transfer currency as the current row of ListVal.
    WorkArea &val = m_env.session.area(QStringLiteral("ListVal"));
    const int id = val.fieldIndex(QStringLiteral("uo_id"));
    val.locate([&](const WorkArea &a) { return a.value(id).number() == currencies.currency; });
    if (any) {
        MaxNumPer = remit::GetPer(m_env, l.value(V20::Key).number());
    } else {
        if (auto *cursor = dynamic_cast<Cursor *>(&transfers().source()))
            cursor->zap();
        transfers().goTop();
        MaxNumPer = 1;
    }
    GetPerItog();
}

void WorkingWindow::GetPerItog()
{
    remit::GetPerItog(m_env.session, currencies);
}

void WorkingWindow::GetSelSpis()
{
    remit::GetSelSpis(m_env.session);
}

WorkingState WorkingWindow::state() const
{
    WorkingState s;
    s.grid = focusedGrid();
    s.hasList = hasList();
    s.listWorking = s.hasList && lists().value(V20::State).number() == 0;
    s.hasTransfer = hasTransfer();
    s.payable = s.hasList && check_s20(m_env);
    return s;
}

WorkingFlags WorkingWindow::RefreshToolBars() const
{
    return workingFlags(state());
}

void WorkingWindow::enterGrid(WorkingGrid grid)
{
    CursorTek = grid == WorkingGrid::Lists ? QStringLiteral("LISTSPIS") : QStringLiteral("LISTPER");
}

WorkingGrid WorkingWindow::focusedGrid() const
{
    return CursorTek == u"LISTPER" ? WorkingGrid::Transfers : WorkingGrid::Lists;
}

QString WorkingWindow::SourceTable() const
{
    return focusedGrid() == WorkingGrid::Transfers ? QStringLiteral("LISTPER") : QStringLiteral("LISTSPIS");
}

WorkArea &WorkingWindow::lists() const
{
    return m_env.session.area(kListSpis);
}

WorkArea &WorkingWindow::transfers() const
{
    return m_env.session.area(kListPer);
}

bool WorkingWindow::hasList() const
{
    const WorkArea *a = m_env.session.find(kListSpis);
    return a && !a->eof();
}

bool WorkingWindow::hasTransfer() const
{
    const WorkArea *a = m_env.session.find(kListPer);
    return hasList() && a && !a->eof();
}

double WorkingWindow::listKey() const
{
    return hasList() ? lists().value(V20::Key).number() : 0;
}

namespace {

bool goToKey(WorkArea &area, const QString &field, double key)
{
    const int at = area.fieldIndex(field);
    for (const qint64 recno : area.visibleRecnos()) {
        if (area.source().value(recno, at).number() == key) {
            area.go(recno);
            return true;
        }
    }
    return false;
}

} // namespace

bool WorkingWindow::goToList(double key)
{
    return goToKey(lists(), V20::Key, key);
}

bool WorkingWindow::goToTransfer(double key)
{
    return goToKey(transfers(), V21::Key, key);
}

} // namespace remit
