#pragma once

#include <QString>

namespace remit {

// The dialogs of the confirmed transfers window, each over the variables the window declared and
// filled in its session: the window shows them as widgets, remitctl runs their models with what
// its command line gives them.
class ConfirmedDialogs {
public:
    virtual ~ConfirmedDialogs() = default;
    // sel_period over the public working period mdatain ... mdataout; true after OK.
    virtual bool period() = 0;
    // spis_addedit in EDIT over the list header variables of a confirmed list: every field shown
    // only, Cancel alone.
    virtual void viewList() = 0;
    // per_addedit in `mode` (VIEW or COPY) over the transfer context; true after OK.
    virtual bool editTransfer(const QString &mode) = 0;
};

} // namespace remit
