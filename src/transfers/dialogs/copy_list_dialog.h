#pragma once

#include "transfers/dialogs/dialog_model.h"

namespace remit {

// spis_add: which confirmed list a new working list is copied from, named by its number (pr01)
// and date (pr02). OK finds it in the caller's open table v20, in table order and whatever its
// state, and leaves v20 on it.
class CopyListDialogModel : public DialogModel {
public:
    explicit CopyListDialogModel(TransferEnv &env);

    QString caption() const override;
    bool isEnabled(const QString &name) const override;
    DialogVerdict ok() override;
    // The key of the list found by the last accepted OK.
    double found() const { return m_found; }

private:
    double m_found = 0;
};

} // namespace remit
