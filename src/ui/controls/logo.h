#pragma once

#include <QLabel>

namespace remit {

// The picture that fills the main window: "bitmaps\virtual.jpg", stretched.
class logo : public QLabel {
    Q_OBJECT
public:
    explicit logo(QWidget *parent = nullptr);
    int lock_pos = 0;
    int lock_size = 0;
    // Gives the picture the full width and height of `mainWindow` (its parent when null).
    void Init(QWidget *mainWindow = nullptr);
};

} // namespace remit
