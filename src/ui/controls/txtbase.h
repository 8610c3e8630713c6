#pragma once

#include "ui/controls/bound_control.h"
#include "ui/controls/plain_controls.h"
#include "ui/controls/source_binding.h"

namespace remit {

// The text box of all windows. It shows its ControlSource (a variable or a field) and stores what
// was typed when it is left or when its dialog confirms; Enter moves on to the next control; while
// disabled it shows the system's menu colour.
class txtbase : public vtxt, public BoundControl {
    Q_OBJECT
public:
    explicit txtbase(QWidget *parent = nullptr);

    void setControlSource(const QString &source);
    QString ControlSource() const { return m_binding.source().text(); }
    // The value the typed text stands for, of the source's type.
    Value value() const;

    void refreshFromSource() override;
    void storeToSource() override;

    // The disabled background the enabled state last set.
    QColor DisabledBackColor() const { return m_disabledBackColor; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyEnabledColours();
    SourceBinding m_binding;
    QColor m_disabledBackColor;
    bool m_refreshing = false;
};

} // namespace remit
