#pragma once

#include <QString>

namespace remit {

// The dialogs the working window's commands open, each over the variables the command declared
// and filled in the window's session: the window shows them as widgets, remitctl runs their models
// with what its command line types into them.
class WorkingDialogs {
public:
    virtual ~WorkingDialogs() = default;
    // spis_addedit in `mode` (ADD or EDIT) over the list header variables; true after OK.
    virtual bool editList(const QString &mode) = 0;
    // per_addedit in `mode` (ADD, EDIT, COPY, MESS, KATEG) over the transfer context; true after OK.
    virtual bool editTransfer(const QString &mode) = 0;
    // spis_add over pr01 and pr02, with the confirmed lists v20 open in the session: the key of the
    // list found, 0 after Cancel.
    virtual double copyList() = 0;
};

} // namespace remit
