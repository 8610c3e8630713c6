/*
 * Builds the header menu as a plain list of items, changing neither the columns nor the state it
 * reads. The fixed commands come first, then one show/hide item per column. Commands that do not
 * apply stay in the list disabled, so positions do not shift with the state.
 */
#include "ui/grid/rules/grid_column_menu.h"

namespace remit {

namespace {

ColumnMenuItem item(ColumnMenuItem::Action action, const QString &prompt, bool enabled)
{
    ColumnMenuItem i;
    i.action = action;
    i.prompt = prompt;
    i.enabled = enabled;
    return i;
}

ColumnMenuItem separator()
{
    return {};
}

} // namespace

QList<ColumnMenuItem> columnMenuItems(const GridColumns &columns, const SColumn &column, const ColumnMenuState &state)
{
    using A = ColumnMenuItem::Action;
    QList<ColumnMenuItem> items;
    items << item(A::ClearOrderColumn, QStringLiteral("Снять сортировку по колонке"), column.Order_Number != 0)
          << item(A::ClearOrderAll, QStringLiteral("Снять сортировку по ВСЕМ колонкам"), state.countColumnIndex != 0)
          << separator()
          << item(A::ClearFilterColumn, QStringLiteral("Снять фильтр по колонке"), !column.Filtr_Column.isEmpty())
          << item(A::ClearFilterAll, QStringLiteral("Снять фильтры по ВСЕМ колонкам"), !state.totalFiltr.isEmpty())
          << separator();
    // An existing total can be removed whatever the column's type; only adding one needs a numeric
    // value.
    if (!column.Aggregate.trimmed().isEmpty())
        items << item(A::ToggleTotal, QStringLiteral("Скрыть итог по столбцу"), true);
    else
        items << item(A::ToggleTotal, QStringLiteral("Вывести сумму по стобцу"), state.columnIsNumeric);
    items << separator() << item(A::Options, QStringLiteral("Настройка..."), true)
          << item(A::Print, QStringLiteral("Печать..."), state.isCustomPrint) << separator()
          << item(A::Defaults, QStringLiteral("Настройки по умолчанию"), true) << separator();
    // Counted before any item is made, because the last visible column must not be hidden. With
    // three columns and one visible, that one's item is ticked but disabled.
    int visible = 0;
    for (const auto &c : columns)
        visible += c->Visible ? 1 : 0;
    for (int i = 0; i < int(columns.size()); ++i) {
        const SColumn &c = *columns[size_t(i)];
        const bool lastVisible = c.Visible && visible == 1;
        // IsNotHide disables the item both ways: a hidden column that has it set cannot be shown
        // from this menu.
        ColumnMenuItem show = item(A::ShowHide, c.SHeader1.Caption, !c.IsNotHide && !lastVisible);
        show.checked = c.Visible;
        show.column = i;
        items << show;
    }
    return items;
}

} // namespace remit
