#pragma once

#include <QTimer>

namespace remit {

class baseform;

// The timer every list window carries as `RTimer`: off at creation; the user sets its interval in
// seconds (or switches it off) with a right click on the toolbar's Reload button. While it runs,
// each tick reloads the window's data, unless the window holds unsaved changes, reloading is not
// allowed, or a dialog is open over the program.
class refresh_timer : public QTimer {
    Q_OBJECT
public:
    explicit refresh_timer(baseform *form);

    int MinInterval = 5;
    int MaxInterval = 100;

    // Asks for the interval and applies it.
    void SetTime();
    // The interval the dialog shows: seconds, 0 when off.
    int seconds() const { return isActive() ? interval() / 1000 : 0; }

private:
    void tick();
    baseform *m_form;
};

} // namespace remit
