#pragma once

#include "ui/toolbar/toolbar_rules.h"

#include <QWidget>

#include <array>

namespace remit {

class baseform;
class cmdformtoolbar;

// The form toolbar a list window places as `ToolBar`: fourteen picture buttons, each calling one
// method of the window and enabled from the window's flags and its main cursor's position.
class main_toolbar : public QWidget {
    Q_OBJECT
public:
    explicit main_toolbar(baseform *form, QWidget *parent = nullptr);

    cmdformtoolbar *button(ToolButton id) const { return m_buttons[id]; }
    // Re-evaluates every button; the condition is accepted and ignored. The window's main cursor
    // is its session's current cursor afterwards.
    void Refresh(const QString &tcCondition = {});

private:
    void clicked(ToolButton id);

    baseform *m_form;
    std::array<cmdformtoolbar *, ToolButtonCount> m_buttons{};
};

} // namespace remit
