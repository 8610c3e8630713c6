#pragma once

#include "ui/window/edit_form.h"

namespace remit {

class DialogView;
class ListHeaderDialogModel;
struct TransferEnv;

// The list header dialog (frmEditNewSpis) over its model: number, batch and date, the sender, and
// the two sender accounts with their currencies and banks, one for the transfer amounts and one
// for the fees.
class spis_addedit : public edit_form {
    Q_OBJECT
public:
    spis_addedit(const UiContext &context, aform *caller, ListHeaderDialogModel &model);

    // Opens the dialog modally over `caller` on the list variables of `env` in `mode`; true after OK.
    static bool edit(const UiContext &context, aform *caller, TransferEnv &env, const QString &mode);

    DialogView *view() const { return m_view; }

protected:
    bool QueryUnload() override;

private:
    QWidget *accountGroup(const QString &title, const char *currency, const char *account, const char *bank,
                          const char *bankName);

    DialogView *m_view;
};

} // namespace remit
