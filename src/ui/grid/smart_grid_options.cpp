/*
 * Runs the header's right-click menu and the commands behind it. SetOption builds the menu, waits
 * for a choice, turns the chosen action's number back into a ColumnMenuItem and hands it to
 * runColumnMenuItem, which calls the sort, filter, total or layout method. ShowOption edits the
 * columns through a list work area and takes them back only when the dialog is accepted.
 * SetDefault clears totals, filters and sort before restoring the design layout.
 */
#include "core/app/prompter.h"
#include "platform/xbase/session/data_session.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_property.h"
#include "ui/grid/grid_totals_row.h"
#include "ui/grid/rules/grid_column_menu.h"
#include "ui/grid/rules/grid_list_column.h"
#include "ui/grid/smart_grid.h"
#include "ui/window/aform.h"

#include <QMenu>

namespace remit {

QMenu *smart_grid::columnMenu(SColumn &column)
{
    ColumnMenuState state;
    state.countColumnIndex = Count_Column_Index();
    state.totalFiltr = Total_Filtr;
    state.isCustomPrint = IsCustomPrint;
    state.columnIsNumeric = isNumericColumn(column);
    auto *menu = new QMenu(this);
    for (const ColumnMenuItem &item : columnMenuItems(m_columns, column, state)) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.prompt);
        action->setEnabled(item.enabled);
        if (item.action == ColumnMenuItem::Action::ShowHide) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        // Action and column share one number: action 3 on column 4 gives 3005, and SetOption gets
        // back 3005 / 1000 = 3 and 3005 % 1000 - 1 = 4. The added 1 lets a column of -1 survive as
        // 0. Columns up to 998 fit.
        action->setData(QVariant::fromValue(int(item.action) * 1000 + item.column + 1));
    }
    return menu;
}

void smart_grid::SetOption(SColumn &column, const QPoint &globalPos)
{
    QMenu *menu = columnMenu(column);
    QAction *chosen = menu->exec(globalPos);
    // Read before the menu is deleted, since the action goes with it. A menu closed without a
    // choice gives -1.
    const int code = chosen ? chosen->data().toInt() : -1;
    delete menu;
    if (code < 0)
        return;
    ColumnMenuItem item;
    item.action = ColumnMenuItem::Action(code / 1000);
    item.column = code % 1000 - 1;
    runColumnMenuItem(column, item);
}

void smart_grid::runColumnMenuItem(SColumn &column, const ColumnMenuItem &item)
{
    using A = ColumnMenuItem::Action;
    switch (item.action) {
    case A::ClearOrderColumn: ClearOrder(&column); break;
    case A::ClearOrderAll: ClearOrder(); break;
    case A::ClearFilterColumn: ClearFiltr(&column); break;
    case A::ClearFilterAll: ClearFiltr(); break;
    case A::ToggleTotal: SetAggregateColumn(column); break;
    case A::Options: ShowOption(); break;
    case A::Print: PrintReport(); break;
    case A::Defaults: SetDefault(); break;
    case A::ShowHide:
        // The column comes from the menu item, not from the header that was clicked, and is
        // checked against the present columns.
        if (item.column >= 0 && item.column < ColumnCount())
            ShowHideColumn(this->column(item.column));
        break;
    case A::Separator: break;
    }
}

void smart_grid::ShowHideColumn(SColumn &column)
{
    column.Visible = !column.Visible;
    const int index = indexOf(column);
    // The header's size change on hiding or showing must not pass for a user's resize, which would
    // overwrite the stored Width.
    m_applying = true;
    setColumnHidden(index, !column.Visible);
    if (column.Visible)
        setColumnWidth(index, qMax(1, column.Width));
    m_applying = false;
    if (oAgrGrid)
        oAgrGrid->update();
}

bool smart_grid::ShowOption()
{
    DataSession *s = session();
    if (!s)
        return false;
    WorkArea &list = list_column::fill(*s, m_columns, m_heights);
    aform *caller = form();
    bool ok = false;
    {
        // The block ends the dialog's life before the list is applied and closed. A grid without a
        // window gets an empty context.
        grid_property dialog(caller ? caller->context() : UiContext{}, caller, *this);
        ok = dialog.runDialog();
    }
    if (ok) {
        // Apply fills a copy, and setHeights then stores it and resizes the header and rows
        // together.
        GridHeights heights = m_heights;
        list_column::apply(list, m_columns, heights);
        setHeights(heights);
        applyColumns();
        ShowAggregate();
        ShowAllPictureHeader();
        viewport()->update();
    }
    // Closed whether accepted or not; the list reference must not be used after this.
    s->close(list_column::alias());
    return ok;
}

void smart_grid::PrintReport()
{
    if (PrintReportHook)
        PrintReportHook();
}

void smart_grid::SetDefault()
{
    Prompter *p = prompter();
    if (!p)
        return;
    MessageSpec question;
    question.text = QStringLiteral("Установить названия колонок и их расположение по умолчанию?");
    question.caption = QStringLiteral("Установка свойств таблицы");
    question.icon = MsgIcon::Question;
    question.buttons = MsgButtons::YesNo;
    // Any answer but Yes leaves the grid as it was.
    if (p->message(question) != MsgResult::Yes)
        return;
    ClearAggregate();
    ClearFiltr();
    ClearOrder();
    GridHeights heights = m_heights;
    restoreDesignLayout(m_columns, heights, GridHeights{Default_HeaderHeight, Default_RowHeight});
    setHeights(heights);
    applyColumns();
    ShowAllPictureHeader();
}

} // namespace remit
