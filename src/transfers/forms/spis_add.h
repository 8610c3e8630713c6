#pragma once

#include "ui/window/formdialiog.h"

namespace remit {

class CopyListDialogModel;
class DialogView;
struct TransferEnv;

// The copy-list dialog (frmRepInfo) over its model: the number and date of the confirmed list a new
// working list is made from. OK leaves the caller's v20 on the list found.
class spis_add : public formdialiog {
    Q_OBJECT
public:
    spis_add(const UiContext &context, aform *caller, CopyListDialogModel &model);

    // Opens the dialog modally over `caller`; the key of the list found after OK, 0 after Cancel.
    static double find(const UiContext &context, aform *caller, TransferEnv &env);

    DialogView *view() const { return m_view; }

protected:
    bool QueryUnload() override;

private:
    DialogView *m_view;
};

} // namespace remit
