/*
 * Derives a header's caption, text colour and picture from the column's sort place, direction and
 * filter text.
 */
#include "ui/grid/rules/grid_header_look.h"

#include "ui/grid/rules/grid_column.h"

namespace remit {

void showPictureHeader(SColumn &column, const QColor &colorOrder)
{
    SHeader &h = column.SHeader1;
    const bool filtered = !column.Filtr_Column.isEmpty();
    if (column.Order_Number > 0) {
        // Anything other than exactly "D" takes the ascending pictures, an empty direction
        // included.
        const bool descending = column.Order_Direct == u"D";
        h.Caption = column.shownCaption();
        h.ForeColor = colorOrder;
        if (descending)
            h.Picture =
                filtered ? QStringLiteral("bitmaps\\sortdownfiltr.bmp") : QStringLiteral("bitmaps\\sortdown.bmp");
        else
            h.Picture = filtered ? QStringLiteral("bitmaps\\sortupfiltr.bmp") : QStringLiteral("bitmaps\\sortup.bmp");
        return;
    }
    h.Caption = column.Caption_Original;
    h.ForeColor = Qt::black;
    // With no filter the picture name is emptied, which removes an arrow left from an earlier
    // sort.
    h.Picture = filtered ? QStringLiteral("bitmaps\\filtr.bmp") : QString();
}

} // namespace remit
