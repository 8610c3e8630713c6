#pragma once

#include "ui/window/formdialiog.h"

class QSpinBox;

namespace remit {

class basecheckbox;

// The refresh-interval dialog (`frmSetTimerInterval`): a spinner of seconds between the lowest and
// the highest interval, and "Отключить". It stays centred on the main window, over every window.
class settimerinterval : public formdialiog {
    Q_OBJECT
public:
    settimerinterval(const UiContext &context, int lowest, int highest, int current);

    QSpinBox *sprSetInterval;
    basecheckbox *chkTimerOff;

    // Runs the dialog: -1 for Cancel, 0 to switch the timer off, else the seconds chosen.
    int choose();

private:
    void offToggled(bool off);
    int m_lowest;
    int m_highest;
};

} // namespace remit
