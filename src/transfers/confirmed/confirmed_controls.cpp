/*
 * Turns a snapshot of the window's state (the focused grid and whether each cursor has a current
 * row) into toolbar flags, a command for a key or double click, and menu bars. confirmedFlags is
 * the shared base that the Delete key, the double click and the transfers menu all consult. These
 * functions keep no state and run nothing themselves; they only return what is to be run.
 */
#include "transfers/confirmed/confirmed_controls.h"

namespace remit {

ConfirmedFlags confirmedFlags(const ConfirmedState &s)
{
    ConfirmedFlags f;
    if (s.grid == ListGrid::Transfers) {
        // lAllowDelete keeps its false default here, so the Delete key in the transfers grid
        // yields Taken, not an annulment.
        f.lAllowEd = s.hasList && s.hasTransfer;
    } else {
        f.lAllowEd = s.hasList;
        f.lAllowDelete = s.hasList;
    }
    return f;
}

ListCommand confirmedKey(ListKey key, const ConfirmedState &s)
{
    const bool lists = s.grid == ListGrid::Lists;
    using C = ListCommand;
    switch (key) {
    case ListKey::GridSwitch:
    case ListKey::Enter: return lists ? C{C::FocusTransfers} : C{C::FocusLists};
    // Nothing is added here; the key goes no further.
    case ListKey::Insert: return {C::Taken};
    case ListKey::Delete: return confirmedFlags(s).lAllowDelete ? C{C::Delete} : C{C::Taken};
    case ListKey::F4:
        if (lists && s.hasList)
            return {C::Edit};
        if (!lists && s.hasList && s.hasTransfer)
            return {C::EditPer, ConfirmedEditPer::View};
        return {C::None};
    default: break;
    }
    // The optional is tested for presence, not value, so a marking mode of 0 would still mark.
    const std::optional<int> mode = markingMode(key);
    if (!lists || !s.hasList || !mode)
        return {C::None};
    return {C::Mark, *mode};
}

ListCommand confirmedDoubleClick(ListGrid grid, const ConfirmedState &s)
{
    // The clicked grid replaces the recorded focus: a click on a transfer needs both current rows
    // even when s.grid is still Lists.
    ConfirmedState focused = s;
    focused.grid = grid;
    const ConfirmedFlags f = confirmedFlags(focused);
    if (grid == ListGrid::Lists)
        // The toolbar's edit button: the flag and a current row of the focused cursor.
        return f.lAllowEd ? ListCommand{ListCommand::Edit} : ListCommand{};
    return f.lAllowEd ? ListCommand{ListCommand::EditPer, ConfirmedEditPer::View} : ListCommand{};
}

QList<ListMenuBar> confirmedListsMenu(const ConfirmedState &s)
{
    if (!s.hasList)
        return {};
    return {
        {1, QStringLiteral("Просмотреть список"), true, {ListCommand::Edit}},
        {2, QStringLiteral("Аннулировать список"), true, {ListCommand::Delete}},
    };
}

QList<ListMenuBar> confirmedTransfersMenu(const ConfirmedState &s)
{
    ConfirmedState focused = s;
    focused.grid = ListGrid::Transfers;
    if (!confirmedFlags(focused).lAllowEd)
        return {};
    return {
        {1, QStringLiteral("Просмотреть перевод"), true, {ListCommand::EditPer, ConfirmedEditPer::View}},
        {2, QStringLiteral("Скопировать перевод"), true, {ListCommand::EditPer, ConfirmedEditPer::Copy}},
    };
}

} // namespace remit
