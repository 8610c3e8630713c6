#pragma once

#include <QString>

#include <optional>

namespace remit {

// Where a splitter bar may stand, in pixels from the container's left edge (vertical bar) or top
// edge (horizontal bar). The position is always the bar's own leading edge, for a drag, for
// MovePane and in USER.INI alike, so a bar left at either end of its range comes back there.
struct SplitterLimits {
    int lowest = 0;
    int highest = 0;
    bool valid() const { return lowest <= highest; }
    int clamp(int position) const { return position < lowest ? lowest : (position > highest ? highest : position); }
};

class SplitterRange {
public:
    // Unset until a window or the splitter's initialisation gives them.
    std::optional<int> RangeMin;
    std::optional<int> RangeMax;

    // Only the integer part is kept, cut toward zero: 150.7 gives 150, -20.5 gives -20.
    void RangeMin_Assign(double value) { RangeMin = truncated(value); }
    void RangeMax_Assign(double value) { RangeMax = truncated(value); }
    // What the initialisation does: an unset end becomes 20 % (80 %) of the container's size.
    void applyDefaults(int containerSize);
    // MovePane's test: within RangeMin..RangeMax, both ends allowed; an unset end does not limit.
    bool accepts(int position) const;
    // A drag's limits: at least twice the bar's size from either edge of the container, and within
    // the range. Invalid (lowest above highest) when the container is too small: then no drag.
    SplitterLimits dragLimits(int barSize, int containerSize) const;

    static int truncated(double value);
};

// The bar position kept per workstation in USER.INI, section "SplitPosition".
namespace split_position {

QString section();
// The window's caption without its outer blanks, "_", and the splitter's object name.
QString key(const QString &caption, const QString &objectName);
// The stored text as a number; a missing or non-numeric value is 0, and so nothing to restore.
int parse(const QString &text);
// A whole number in decimal digits, no blanks.
QString format(int position);

} // namespace split_position

} // namespace remit
