/*
 * Turns a snapshot of the window's state into decisions: the toolbar flags, the command a key or
 * double click starts, and the menu bars with their enabled marks. Nothing here keeps state or
 * carries out a command; each result depends on the arguments alone. Delete, the double click and
 * the transfers menu go through workingFlags, so a change to its conditions shifts them too.
 */
#include "transfers/window/working_controls.h"

namespace remit {

WorkingFlags workingFlags(const WorkingState &s)
{
    WorkingFlags f;
    if (s.grid == WorkingGrid::Lists) {
        f.lAllowNew = true;
        f.lAllowEd = s.hasList;
        f.lAllowDelete = s.hasList;
    } else {
        // Transfers may change only while their list is in state 0; listWorking counts for nothing
        // without a current list.
        const bool working = s.hasList && s.listWorking;
        f.lAllowNew = working;
        f.lAllowEd = working && s.hasTransfer;
        f.lAllowDelete = working && s.hasTransfer;
    }
    // Unlike the three flags above, this one does not depend on the focused grid.
    f.lAllowSave = s.hasList && s.payable;
    return f;
}

WorkingCommand workingKey(WorkingKey key, const WorkingState &s)
{
    const bool lists = s.grid == WorkingGrid::Lists, transfers = !lists;
    using C = WorkingCommand;
    switch (key) {
    case WorkingKey::GridSwitch:
    case WorkingKey::Enter: return lists ? C{C::FocusTransfers} : C{C::FocusLists};
    case WorkingKey::Insert: return transfers && s.hasList ? C{C::AddPer} : C{C::AddNew};
    case WorkingKey::Delete:
        // With the transfers grid focused but no current transfer, control reaches the flags,
        // where lAllowDelete is then false, so the key cannot delete the list by mistake.
        if (transfers && s.hasTransfer)
            return {C::DelPer};
        // The toolbar's delete button, enabled by the flags of the focused grid.
        return workingFlags(s).lAllowDelete ? C{C::Delete} : C{C::None};
    case WorkingKey::F4:
        if (lists && s.hasList)
            return {C::Edit};
        if (transfers && s.hasTransfer)
            return {C::EditPer, 0};
        return {C::None};
    default: break;
    }
    // Marking works in the lists grid alone, and only on a current list.
    const std::optional<int> mode = markingMode(key);
    // The test is whether a mode is present, so a marking key whose mode is 0 would still count.
    if (!lists || !s.hasList || !mode)
        return {C::None};
    return {C::Mark, *mode};
}

WorkingCommand workingDoubleClick(WorkingGrid grid, const WorkingState &s)
{
    // The clicked grid decides, whatever grid the snapshot names as focused.
    WorkingState focused = s;
    focused.grid = grid;
    const WorkingFlags f = workingFlags(focused);
    if (grid == WorkingGrid::Lists)
        // The toolbar's edit button: the flag and a current row of the focused cursor.
        return f.lAllowEd && s.hasList ? WorkingCommand{WorkingCommand::Edit} : WorkingCommand{};
    return f.lAllowEd ? WorkingCommand{WorkingCommand::EditPer, 0} : WorkingCommand{};
}

QList<WorkingMenuBar> listsMenu(const WorkingState &s)
{
    using C = WorkingCommand;
    // The last two bars start EditPer in its whole-list modes, so they need a current list but no
    // current transfer.
    return {
        {1, QStringLiteral("Добавить список"), true, {C::AddNew}},
        {2, QStringLiteral("Удалить список"), s.hasList, {C::Delete}},
        {3, QStringLiteral("Редактировать список"), s.hasList, {C::Edit}},
        {4, QStringLiteral("Категория перевода"), s.hasList, {C::EditPer, 3}},
        {5, QStringLiteral("Письменное сообщение"), s.hasList, {C::EditPer, 1}},
    };
}

QList<WorkingMenuBar> transfersMenu(const WorkingState &s)
{
    using C = WorkingCommand;
    WorkingState focused = s;
    focused.grid = WorkingGrid::Transfers;
    const WorkingFlags f = workingFlags(focused);
    return {
        {1, QStringLiteral("Добавить перевод"), f.lAllowNew, {C::AddPer}},
        {2, QStringLiteral("Скопировать перевод"), f.lAllowDelete, {C::EditPer, 2}},
        {3, QStringLiteral("Удалить перевод"), f.lAllowDelete, {C::DelPer}},
        {4, QStringLiteral("Редактировать перевод"), f.lAllowEd, {C::EditPer, 0}},
    };
}

} // namespace remit
