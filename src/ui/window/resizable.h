#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace remit {

// What the resizer knows of one control: its edges in its parent's coordinates, its font size, its
// kind where the rules tell kinds apart, and its anchoring properties when it carries them.
struct ResizeItem {
    enum class Kind {
        Other,
        Grid,        // scaled height never below 19
        KeepsHeight, // text boxes, spinners, combo boxes, status bars: scaled but not in height
        TotalsGrid,  // the totals row grid: placed by its own grid, never here
    };
    QRect geometry;
    int fontSize = 0; // 0 for a control without a font
    Kind kind = Kind::Other;
    bool inContainer = false; // its parent is a container inside the window
    std::optional<int> lockPos, lockSize;
    std::optional<int> minWidth, minHeight;
};

// The resizer of a list window: records once where each control stands relative to the window and,
// on every later change of the window's size, moves and sizes the controls from that record.
// Anchored controls (both lock properties) keep their distances to the window's edges and may
// stretch; all others are scaled in proportion. Works on plain rectangles; the walk over real
// widgets is resizable_walk.h.
class resizable {
public:
    // One recorded row: H0-top, W0-left, H0-height, W0-width, font size, top/H0, left/W0,
    // height/H0, width/W0 (H0, W0 the window's size when the row was recorded).
    using Row = std::array<double, 9>;

    bool InitialResize = true;
    double InitialFormHeight = 0;
    double InitialFormWidth = 0;
    QString Classes_For_Resize = QStringLiteral(
        "Container Commandbutton Combobox Checkbox Listbox Form Grid Textbox Label Shape Editbox Olecontrol "
        "Pageframe Image Spinner Commandgroup Control Optiongroup");
    bool IsResize = true;
    bool Resize_mode = true;
    QList<Row> aControlStats;

    // At creation: the window's size becomes the base of the record.
    void Init(const QSize &form);
    // The present size becomes the base; the next adjustment records afresh.
    void Reset(const QSize &form);
    // `controls` in the order of the walk. With llInit, Reset first. Records (when due) and places.
    void AdjustControls(const QSize &form, const QList<ResizeItem *> &controls, bool llInit = false);
    // "INITIALIZE_AND_ADJUST" (record, then place) or "ADJUST" (place only), in any letter case.
    void LoopThroughControls(const QString &task, const QSize &form, const QList<ResizeItem *> &controls);
    void AddToArray(const ResizeItem &control, const QSize &form);
    // Places the control from row n (from 1). A control beyond the recorded rows stays as it is.
    void SetSize(ResizeItem &control, int n, const QSize &form) const;
    void NewResize(ResizeItem &control, int n, const QSize &form) const;
};

} // namespace remit
