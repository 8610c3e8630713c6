/*
 * Limits where a splitter bar may stand and turns its position into stored text and back. Range
 * ends arrive as fractions and are cut to whole pixels; the acceptance test and the drag limits
 * then read the same two optional ends.
 */
#include "ui/controls/splitter_range.h"

#include "ui/window/window_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace remit {

int SplitterRange::truncated(double value)
{
    // NaN would fail both comparisons below and reach the cast to int, which is undefined for it.
    if (!std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    // Pixels never come near these; a wild value must not overflow the integer.
    if (cut >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (cut <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(cut);
}

void SplitterRange::applyDefaults(int containerSize)
{
    // The ends are filled independently, so one set earlier survives: with RangeMin 50 and a
    // container of 404, only RangeMax is derived, 323.2 cut to 323.
    if (!RangeMin)
        RangeMin_Assign(containerSize * 0.2);
    if (!RangeMax)
        RangeMax_Assign(containerSize * 0.8);
}

bool SplitterRange::accepts(int position) const
{
    return (!RangeMin || position >= *RangeMin) && (!RangeMax || position <= *RangeMax);
}

SplitterLimits SplitterRange::dragLimits(int barSize, int containerSize) const
{
    SplitterLimits limits;
    // A bar of 4 in a container of 300 without a range may stand from 8 to 292; in a container of
    // 12 the limits become 8 and 4, which is invalid.
    limits.lowest = std::max(2 * barSize, RangeMin.value_or(std::numeric_limits<int>::min()));
    limits.highest = std::min(containerSize - 2 * barSize, RangeMax.value_or(std::numeric_limits<int>::max()));
    return limits;
}

namespace split_position {

QString section()
{
    return QStringLiteral("SplitPosition");
}

QString key(const QString &caption, const QString &objectName)
{
    return caption.trimmed() + u'_' + objectName;
}

int parse(const QString &text)
{
    return window_state::leadingNumber(text.trimmed());
}

QString format(int position)
{
    return QString::number(position);
}

} // namespace split_position

} // namespace remit
