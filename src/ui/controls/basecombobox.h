#pragma once

#include "ui/controls/plain_controls.h"

namespace remit {

// The drop-down list (a choice from the list only). While it has the focus its window's key preview
// is off, so that Enter and Esc reach the list, and a list window's Esc is marked as taken; after it
// loses the focus, IsChangedItem tells the window whether the choice changed.
class basecombobox : public vcbo {
    Q_OBJECT
public:
    explicit basecombobox(QWidget *parent = nullptr);
    ~basecombobox() override;

    int Old_Value = 0;
    bool OldKeyPreview = true;
    bool IsChangedItem = false;
    bool ON_OFF_ESC = false;

    // Learns whether its window is a list window; runs when the list is first shown.
    void Init();
    // The validation after Enter or Esc and on leaving.
    void Valid();

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyEnabledColours();
    bool m_initialised = false;
    bool m_previewPaused = false;
};

} // namespace remit
