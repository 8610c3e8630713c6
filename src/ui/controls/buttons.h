#pragma once

#include <QPushButton>

namespace remit {

// The command button of the windows: hand pointer, caption "Кнопка" until the window names it.
class button : public QPushButton {
    Q_OBJECT
public:
    explicit button(QWidget *parent = nullptr);
};

// OK: the default button wherever a dialog does not turn that off; its click closes the window
// when the window's QueryUnload() agrees (dialogs give it their own action).
class buttonok : public button {
    Q_OBJECT
public:
    explicit buttonok(QWidget *parent = nullptr);
};

// Cancel: the button Esc presses; the window gives it its action.
class buttoncancel : public button {
    Q_OBJECT
public:
    explicit buttoncancel(QWidget *parent = nullptr);
};

// The picture button of the toolbars: no caption, no place in the Tab order.
class cmdformtoolbar : public QPushButton {
    Q_OBJECT
public:
    explicit cmdformtoolbar(QWidget *parent = nullptr);
    void setPicture(const QString &name);
};

} // namespace remit
