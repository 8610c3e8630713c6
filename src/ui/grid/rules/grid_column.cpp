/*
 * Converts column fonts to and from comma-separated text, and derives a column's field name and
 * visible caption from its stored strings.
 */
#include "ui/grid/rules/grid_column.h"

namespace remit {

QString ColumnFont::text() const
{
    QString style;
    if (bold)
        style += u'B';
    if (italic)
        style += u'I';
    return QStringLiteral("%1,%2,%3").arg(name).arg(size).arg(style);
}

ColumnFont ColumnFont::parse(const QString &text, const ColumnFont &fallback)
{
    ColumnFont font = fallback;
    const int first = int(text.indexOf(u','));
    if (first < 0) {
        if (!text.trimmed().isEmpty())
            font.name = text.trimmed();
        return font;
    }
    font.name = text.left(first).trimmed();
    const QString rest = text.mid(first + 1);
    // For "Arial,10,BI" rest is "10,BI" and second is 2, so the size reads 10; a size that is no
    // number keeps the fallback's.
    const int second = int(rest.indexOf(u','));
    bool ok = false;
    const int size = rest.left(second < 0 ? rest.size() : second).trimmed().toInt(&ok);
    if (ok)
        font.size = size;
    // After a comma the fallback's styles no longer count: "Arial,8" gives neither bold nor
    // italic.
    font.bold = rest.contains(u'B');
    font.italic = rest.contains(u'I');
    return font;
}

QString SColumn::fieldName() const
{
    const QString source = ControlSource.trimmed();
    const int point = int(source.indexOf(u'.'));
    // Only the first point cuts: "a.b.c" gives "b.c".
    return point < 0 ? source : source.mid(point + 1);
}

QString SColumn::shownCaption() const
{
    if (Order_Number > 0)
        return Caption_Original + QStringLiteral(" (%1)").arg(Order_Number);
    return Caption_Original;
}

} // namespace remit
