/*
 * Moves a list window's cursor and reports the outcome as a navigation code, and finds where the
 * cursor stands for the toolbar. The window is refreshed only after a move that ends on another
 * row.
 */
#include "ui/toolbar/list_navigation.h"

#include "platform/xbase/session/work_area.h"

namespace remit {

NavCode ListMoves::first(WorkArea *area) const
{
    if (!saveCheck())
        return FILE_CANCEL;
    if (!area)
        return FILE_CANCEL;
    const qint64 before = area->recno();
    area->goTop();
    // Already on the first row, so nothing is refreshed.
    if (area->recno() == before)
        return FILE_CANCEL;
    if (area->eof())
        return FILE_EOF;
    refresh();
    return FILE_BOF;
}

NavCode ListMoves::last(WorkArea *area) const
{
    if (!saveCheck())
        return FILE_CANCEL;
    if (!area)
        return FILE_CANCEL;
    const qint64 before = area->recno();
    area->goBottom();
    if (area->recno() == before)
        return FILE_CANCEL;
    if (!area->eof())
        refresh();
    return FILE_EOF;
}

NavCode ListMoves::next(WorkArea *area) const
{
    // The end is tested before the save check, so the user is not asked about saving when there is
    // no next row.
    if (!area || area->eof())
        return FILE_EOF;
    if (!saveCheck())
        return FILE_CANCEL;
    const qint64 before = area->recno();
    area->skip(1);
    if (area->eof()) {
        // The step past the last row is taken back, so the window keeps a current row.
        area->skip(-1);
        return FILE_EOF;
    }
    if (area->recno() == before)
        return FILE_CANCEL;
    refresh();
    return FILE_OK;
}

NavCode ListMoves::prior(WorkArea *area) const
{
    if (!area || area->bof())
        return FILE_BOF;
    if (!saveCheck())
        return FILE_CANCEL;
    const qint64 before = area->recno();
    area->skip(-1);
    if (area->bof())
        return FILE_BOF;
    if (area->recno() == before)
        return FILE_CANCEL;
    refresh();
    return FILE_OK;
}

CursorPlace cursorPlace(WorkArea *main, WorkArea *current)
{
    CursorPlace place;
    place.currentAtEnd = !current || current->eof();
    // With no usable row only currentAtEnd is filled in, and the other members keep their
    // defaults.
    if (!main || main->eof())
        return place;
    // Saved before the moves below, which would otherwise leave the window on its last row. With
    // records 5, 9, 2 in order and the cursor on 9, the result is first 5, current 9, last 2.
    const WorkArea::State saved = main->saveState();
    place.usable = true;
    place.current = main->recno();
    main->goTop();
    place.first = main->recno();
    main->goBottom();
    place.last = main->recno();
    main->restoreState(saved);
    return place;
}

} // namespace remit
