/*
 * Applies sort orders to the grid and brings the header pictures, the current record and the
 * window into line with them. The ordering itself is left to m_sort. Each path changes the order
 * first, then redraws the headers, and calls refreshWindow last.
 */
#include "ui/grid/grid_model.h"
#include "ui/grid/rules/grid_header_look.h"
#include "ui/grid/smart_grid.h"

#include <QGuiApplication>

namespace remit {

void smart_grid::SetOrder(SColumn &column, std::optional<int> loInKeyStatus)
{
    // A number from the window counts as Shift held, whatever the keyboard says.
    const bool shift =
        loInKeyStatus.has_value() || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    setOrderShift(column, shift);
}

void smart_grid::setOrderShift(SColumn &column, bool shift)
{
    WorkArea *a = area();
    if (!a || indexOf(column) < 0)
        return;
    // Taken before the sort runs. At end of file there is no record to return to, so 0 is kept and
    // the grid goes to the top.
    const qint64 remembered = a->eof() ? 0 : a->recno();
    const GridSort::Outcome outcome = m_sort.setOrder(column, shift);
    if (outcome != GridSort::Outcome::Done)
        return;
    setUpdatesEnabled(false);
    ShowAllPictureHeader();
    if (remembered > 0 && remembered <= a->recordCount())
        a->go(remembered);
    else
        a->goTop();
    refreshWindow();
    setUpdatesEnabled(true);
}

void smart_grid::ClearOrder(SColumn *column)
{
    if (column)
        m_sort.clearOrder(*column);
    else
        m_sort.clearOrder();
    ShowAllPictureHeader();
    if (area())
        keepingRecord([] {});
    refreshWindow();
}

void smart_grid::RefreshOrder()
{
    if (!area())
        return;
    keepingRecord([this] { m_sort.refreshOrder(); });
    ShowAllPictureHeader();
    refreshWindow();
}

void smart_grid::ShowPictureHeader(SColumn &column)
{
    showPictureHeader(column, Color_Order);
    m_model->refreshHeaders();
}

void smart_grid::ShowAllPictureHeader()
{
    for (const auto &c : m_columns)
        showPictureHeader(*c, Color_Order);
    // One model refresh after the loop serves all the columns.
    m_model->refreshHeaders();
}

} // namespace remit
