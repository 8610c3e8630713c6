#pragma once

#include "ui/controls/bound_control.h"
#include "ui/controls/source_binding.h"

#include <QCheckBox>

namespace remit {

// The check box of all windows: no caption of its own; Space toggles it, Enter moves on to the next
// control. Bound to a logical source it stores .T./.F., to a numeric one 1/0.
class basecheckbox : public QCheckBox, public BoundControl {
    Q_OBJECT
public:
    explicit basecheckbox(QWidget *parent = nullptr);

    void setControlSource(const QString &source);
    void refreshFromSource() override;
    void storeToSource() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    SourceBinding m_binding;
    bool m_refreshing = false;
};

} // namespace remit
