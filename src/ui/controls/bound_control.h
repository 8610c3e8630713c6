#pragma once

namespace remit {

// A control that shows a variable or a field (its ControlSource): the window re-reads it on every
// refresh, and a dialog stores it before its OK action runs.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    virtual void refreshFromSource() = 0;
    virtual void storeToSource() = 0;
};

} // namespace remit
