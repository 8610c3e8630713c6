/*
 * Records each control's place once and computes every later place from that record, so rounding
 * does not build up over repeated resizing. AdjustControls decides whether to record,
 * LoopThroughControls numbers the controls, and SetSize picks scaling or anchoring. Rows are
 * matched to controls by position alone, so the list must come in the same order on each call
 * until the next Reset.
 */
#include "ui/window/resizable.h"

#include <algorithm>
#include <cmath>

namespace remit {

namespace {

int pixels(double value)
{
    return int(std::lround(value));
}

double ratio(double part, double whole)
{
    return whole == 0 ? 0.0 : part / whole;
}

} // namespace

void resizable::Init(const QSize &form)
{
    InitialResize = true;
    InitialFormHeight = form.height();
    InitialFormWidth = form.width();
}

void resizable::Reset(const QSize &form)
{
    InitialFormHeight = form.height();
    InitialFormWidth = form.width();
    InitialResize = true;
    aControlStats.clear();
}

void resizable::AdjustControls(const QSize &form, const QList<ResizeItem *> &controls, bool llInit)
{
    if (llInit)
        Reset(form);
    if (InitialResize) {
        // Rows are appended, so old ones must go first or the numbering would point at them.
        aControlStats.clear();
        LoopThroughControls(QStringLiteral("INITIALIZE_AND_ADJUST"), form, controls);
        InitialResize = false;
    } else {
        LoopThroughControls(QStringLiteral("ADJUST"), form, controls);
    }
}

void resizable::LoopThroughControls(const QString &task, const QSize &form, const QList<ResizeItem *> &controls)
{
    if (!IsResize)
        return;
    const bool record = task.compare(u"INITIALIZE_AND_ADJUST", Qt::CaseInsensitive) == 0;
    int n = 0;
    for (ResizeItem *control : controls) {
        ++n;
        // The row is taken before SetSize changes the geometry it is measured from.
        if (record)
            AddToArray(*control, form);
        SetSize(*control, n, form);
    }
}

void resizable::AddToArray(const ResizeItem &control, const QSize &form)
{
    const QRect &g = control.geometry;
    const double h0 = form.height();
    const double w0 = form.width();
    // The distances use the size passed in, the ratios the base set by Init or Reset. If the base
    // is 400 wide and the first adjustment comes at 800, a scaled control at left 50 has ratio
    // 0.125 and moves to 100.
    aControlStats.append(Row{
        h0 - g.top(),
        w0 - g.left(),
        h0 - g.height(),
        w0 - g.width(),
        double(control.fontSize),
        ratio(g.top(), InitialFormHeight),
        ratio(g.left(), InitialFormWidth),
        ratio(g.height(), InitialFormHeight),
        ratio(g.width(), InitialFormWidth),
    });
}

void resizable::SetSize(ResizeItem &control, int n, const QSize &form) const
{
    if (n < 1 || n > aControlStats.size())
        return;
    // Presence counts, not value: a control with both properties set to 0 is anchored and stays
    // put, while one with a single property is scaled.
    if (Resize_mode && control.lockPos && control.lockSize) {
        NewResize(control, n, form);
        return;
    }
    if (control.kind == ResizeItem::Kind::TotalsGrid)
        return;
    const Row &row = aControlStats.at(n - 1);
    const double w = form.width();
    const double h = form.height();
    QRect &g = control.geometry;
    const int left = pixels(w * row[6]);
    const int top = pixels(h * row[5]);
    const int width = std::max(0, pixels(w * row[8]));
    int height = std::max(0, pixels(h * row[7]));
    if (control.inContainer) {
        // every edge scaled, whatever the kind
    } else if (control.kind == ResizeItem::Kind::Grid) {
        height = std::max(height, 19);
    } else if (control.kind == ResizeItem::Kind::KeepsHeight) {
        // Only the height is kept; top, left and width still scale.
        height = g.height();
    }
    g = QRect(left, top, width, height);
}

void resizable::NewResize(ResizeItem &control, int n, const QSize &form) const
{
    if (n < 1 || n > aControlStats.size())
        return;
    const Row &row = aControlStats.at(n - 1);
    const double w = form.width();
    const double h = form.height();
    QRect &g = control.geometry;

    // 1 keeps the distance from the left edge to the window's right side, 2 that from the top to
    // its bottom, 3 both. A left of 300 in a 400 wide window records 100, so at 500 the left
    // becomes 400.
    const int pos = control.lockPos.value_or(0);
    if (pos == 1 || pos == 3)
        g.moveLeft(pixels(w - row[1]));
    if (pos == 2 || pos == 3)
        g.moveTop(pixels(h - row[0]));

    int size = control.lockSize.value_or(0);
    // 128 is added to the stretch code to ask for font scaling: 131 means font plus 3, both
    // directions. A font of 10 recorded with a base height of 300 becomes 15 at 450.
    if (size >= 128) {
        // The font follows the window's height from the size recorded with the control.
        size -= 128;
        if (row[4] > 0 && InitialFormHeight > 0)
            control.fontSize = std::max(1, pixels(row[4] * h / InitialFormHeight));
    }
    // An unset minimum becomes -1, which loses to the 0 in the maximum below.
    const int minWidth = control.minWidth.value_or(-1);
    const int minHeight = control.minHeight.value_or(-1);
    // A window shrunk below its recorded size never gives a negative size.
    if (size == 2 || size == 3)
        g.setHeight(std::max({pixels(h - row[2]), minHeight, 0}));
    // Stretching keeps the recorded gap: a width of 150 in a 400 wide window records 250, giving
    // 250 at 500. The left edge does not move.
    if (size == 1 || size == 3)
        g.setWidth(std::max({pixels(w - row[3]), minWidth, 0}));
}

} // namespace remit
