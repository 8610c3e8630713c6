#pragma once

#include "ui/window/baseform.h"

#include <QDateTime>

class QCalendarWidget;
class QPushButton;

namespace remit {

class txtbase;

// A small calendar window, always on top, that writes the chosen date into a text box. Enter
// presses the window's OK button and Esc its Cancel button, where a window built on it has them.
class f_calendar : public baseform {
    Q_OBJECT
public:
    explicit f_calendar(const UiContext &context, QWidget *parent = nullptr);

    // The box that receives the date; null for none.
    txtbase *oControl = nullptr;
    // The chosen date and time.
    QDateTime Value;

    QCalendarWidget *oleCalendar;
    QPushButton *cmdToDay;

    // Keeps the box that is to receive the date and runs the window's initialisation.
    bool Init(txtbase *control, aform *loForm = nullptr);
    // Puts the calendar on the date of Value and shows the window.
    void Show();
    // Value becomes the calendar's date at midnight; a box whose value is a date or a date-time
    // receives it as that type; the window is then hidden.
    void SaveDate();
    bool KeyPress(QKeyEvent *event) override;

private:
    void pressButton(const char *name);
};

} // namespace remit
