/*
 * Supplies the small state pictures for grid headers and the find box. gridPicture asks for an
 * installed picture first; if there is none it reduces the name to its base and has drawn choose
 * the shapes from the words in that base.
 */
#include "ui/grid/grid_pictures.h"

#include "ui/window/pictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace remit {

namespace {

constexpr int kSize = 12;

// Fills a triangle across the whole box, with its tip at the top for up and at the bottom
// otherwise.
void drawArrow(QPainter &p, bool up, const QRectF &box)
{
    QPainterPath path;
    const double cx = box.center().x();
    if (up) {
        path.moveTo(cx, box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.top());
        path.lineTo(cx, box.bottom());
    }
    path.closeSubpath();
    p.fillPath(path, QColor(0x2a, 0x62, 0xb8));
}

void drawFunnel(QPainter &p, const QRectF &box)
{
    QPainterPath path;
    const double cx = box.center().x();
    const double w = box.width();
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.top());
    // The neck is 24 percent of the width, half of it on either side of the centre, and starts at
    // 55 percent of the height.
    path.lineTo(cx + w * 0.12, box.top() + box.height() * 0.55);
    path.lineTo(cx + w * 0.12, box.bottom());
    path.lineTo(cx - w * 0.12, box.bottom() - box.height() * 0.15);
    path.lineTo(cx - w * 0.12, box.top() + box.height() * 0.55);
    path.closeSubpath();
    p.fillPath(path, QColor(0x2e, 0x9d, 0x3a));
}

void drawLens(QPainter &p, const QRectF &box)
{
    p.setPen(QPen(QColor(0x4a, 0x5a, 0x6a), 1.6));
    const QRectF glass(box.left(), box.top(), box.width() * 0.65, box.height() * 0.65);
    p.drawEllipse(glass);
    p.drawLine(glass.bottomRight() - QPointF(1, 1), box.bottomRight());
}

QPixmap drawn(const QString &base)
{
    const bool filtered = base.contains(QLatin1String("filtr"));
    const bool sorted = base.startsWith(QLatin1String("sort"));
    // A column both sorted and filtered needs room for two shapes: "sortdownfiltr" gives 24 by 12
    // pixels, with the arrow on the left and the funnel moved 12 to the right. A name matching
    // none of the words leaves a transparent 12 by 12 picture.
    const int width = sorted && filtered ? 2 * kSize : kSize;
    QPixmap pixmap(width, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF first(1, 2, kSize - 3, kSize - 4);
    if (base == QLatin1String("find")) {
        drawLens(p, QRectF(1, 1, kSize - 2, kSize - 2));
    } else if (sorted) {
        drawArrow(p, base.startsWith(QLatin1String("sortup")), first);
        if (filtered)
            drawFunnel(p, first.translated(kSize, 0));
    } else if (filtered) {
        drawFunnel(p, first);
    }
    return pixmap;
}

QString baseName(const QString &name)
{
    // Both kinds of slash are cut, so "bitmaps\SortUp.bmp" becomes "sortup". The lower case
    // matters because drawn compares in lower case.
    QString base = name.section(u'\\', -1).section(u'/', -1);
    const int dot = int(base.lastIndexOf(u'.'));
    if (dot > 0)
        base.truncate(dot);
    return base.toLower();
}

} // namespace

QPixmap gridPicture(const QString &name)
{
    if (name.isEmpty())
        return {};
    QPixmap own = picture(name);
    if (!own.isNull())
        return own;
    // Drawn pictures are kept by base name, so names differing only in folder, extension or case
    // share one. Installed pictures do not enter this cache.
    static QHash<QString, QPixmap> cache;
    const QString base = baseName(name);
    auto it = cache.find(base);
    if (it == cache.end())
        it = cache.insert(base, drawn(base));
    return *it;
}

} // namespace remit
