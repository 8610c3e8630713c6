/*
 * Gives the buttons their looks and behaviour in the constructors. The base constructor runs
 * first, so OK and Cancel replace the caption it set.
 */
#include "ui/controls/buttons.h"

#include "ui/window/anchoring.h"
#include "ui/window/pictures.h"

namespace remit {

button::button(QWidget *parent) : QPushButton(QStringLiteral("Кнопка"), parent)
{
    declareAnchoring(this);
    setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is auto-default unless told otherwise and would take Enter
    // while focused.
    setAutoDefault(false);
}

buttonok::buttonok(QWidget *parent) : button(parent)
{
    setText(QStringLiteral("OK"));
    setDefault(true);
    setStatusTip(QStringLiteral("Завершить ввод и закрыть форму"));
    setToolTip(QStringLiteral("Завершить ввод"));
}

buttoncancel::buttoncancel(QWidget *parent) : button(parent)
{
    setText(QStringLiteral("Отмена"));
    setStatusTip(QStringLiteral("Отменить ввод и закрыть форму"));
    setToolTip(QStringLiteral("Отмена"));
}

cmdformtoolbar::cmdformtoolbar(QWidget *parent) : QPushButton(parent)
{
    declareAnchoring(this);
    // A click leaves the focus in the control being edited, so it causes no focus-out there.
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setIconSize(QSize(20, 20));
    setFixedSize(28, 28);
}

void cmdformtoolbar::setPicture(const QString &name)
{
    setIcon(pictureIcon(name));
}

} // namespace remit
