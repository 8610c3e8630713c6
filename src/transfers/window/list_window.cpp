/*
 * Keeps the cursors behind a list window in step: the lookup cursors are filled first, then the
 * lists, then the transfers of the list that became current. A derived class supplies the two
 * loads and builds them from the protected helpers here. createCursors has to run before anything
 * that goes through lists() or transfers(), while hasList and hasTransfer can also be asked
 * earlier, because they accept a missing cursor.
 */
#include "transfers/window/list_window.h"

#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "transfers/lookup_rows.h"
#include "transfers/transfer_env.h"
#include "transfers/transfer_fields.h"
#include "transfers/working_lists.h"

namespace remit {

namespace {

const QString kListSpis = QStringLiteral("ListSpis");
const QString kListPer = QStringLiteral("ListPer");

// Reads the key by record number, so the area's current row moves only on a match; after false it
// is where it was. With duplicate keys the first in the area's order wins.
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

ListWindow::ListWindow(TransferEnv &env) : m_env(env) {}

ListWindow::~ListWindow() = default;

void ListWindow::createCursors(const Schema &lists)
{
    SelectGuard keepSelection(m_env.session);
    if (!m_env.session.find(kListSpis))
        m_env.session.createCursor(kListSpis, lists, false);
    // These take their layouts from the catalog under their own names; only the layout of ListSpis
    // depends on the window.
    for (const char *name : {"ListPer", "ListPerSum", "ListSum", "ListSum1"}) {
        const QString alias = QString::fromLatin1(name);
        if (!m_env.session.find(alias))
            m_env.session.createCursor(alias, SchemaCatalog::schema(alias), false);
    }
}

void ListWindow::Open()
{
    ReLoad();
}

void ListWindow::ReLoad()
{
    // The order matters: GetPer works on the row that GetListSpis made current, and takeCurrencies
    // looks the currencies up in ListVal.
    reloadLookupCursors(m_env);
    GetListSpis();
    GetPer();
}

void ListWindow::listsLoaded()
{
    // Sorted before goTop, since the order decides which list is the first.
    if (orderLists)
        orderLists();
    else
        sortListsByNumber(m_env);
    lists().goTop();
    GetSelSpis();
}

bool ListWindow::takeCurrencies()
{
    LookupRows lookups(m_env.session);
    WorkArea &l = lists();
    // An area at its end has no row to read, so both currency keys are then passed as 0.
    const bool any = !l.eof();
    currencies = ListCurrencies::of(lookups, any ? l.value(V20::Currency).number() : 0,
                                    any ? l.value(V20::FeeCurrency).number() : 0);
    // The dialogs find the list's transfer currency as the current row of ListVal.
    WorkArea &val = m_env.session.area(QStringLiteral("ListVal"));
    const int id = val.fieldIndex(QStringLiteral("uo_id"));
    val.locate([&](const WorkArea &a) { return a.value(id).number() == currencies.currency; });
    return any;
}

void ListWindow::clearTransfers()
{
    // Only a Cursor can be zapped; with another kind of source the rows stay and just the position
    // changes.
    if (auto *cursor = dynamic_cast<Cursor *>(&transfers().source()))
        cursor->zap();
    transfers().goTop();
}

void ListWindow::GetPerItog()
{
    remit::GetPerItog(m_env.session, currencies);
}

void ListWindow::GetSelSpis()
{
    remit::GetSelSpis(m_env.session);
}

void ListWindow::enterGrid(ListGrid grid)
{
    CursorTek = grid == ListGrid::Lists ? QStringLiteral("LISTSPIS") : QStringLiteral("LISTPER");
}

ListGrid ListWindow::focusedGrid() const
{
    return CursorTek == u"LISTPER" ? ListGrid::Transfers : ListGrid::Lists;
}

QString ListWindow::SourceTable() const
{
    return focusedGrid() == ListGrid::Transfers ? QStringLiteral("LISTPER") : QStringLiteral("LISTSPIS");
}

WorkArea &ListWindow::lists() const
{
    return m_env.session.area(kListSpis);
}

WorkArea &ListWindow::transfers() const
{
    return m_env.session.area(kListPer);
}

bool ListWindow::hasList() const
{
    const WorkArea *a = m_env.session.find(kListSpis);
    return a && !a->eof();
}

bool ListWindow::hasTransfer() const
{
    const WorkArea *a = m_env.session.find(kListPer);
    // Rows left in ListPer do not count while no list is current, so a transfer command cannot
    // start without its list.
    return hasList() && a && !a->eof();
}

double ListWindow::listKey() const
{
    return hasList() ? lists().value(V20::Key).number() : 0;
}

bool ListWindow::goToList(double key)
{
    return goToKey(lists(), V20::Key, key);
}

bool ListWindow::goToTransfer(double key)
{
    return goToKey(transfers(), V21::Key, key);
}

} // namespace remit
