#pragma once

#include "ui/window/edit_form.h"

namespace remit {

class aedtbox;
class txtbase;

// The dialog frmEditNewForm: adds a user (mode "ADD") or edits the current row of the caller's
// ListUsers (mode "EDIT"). It edits the caller's private variables in place: pr01 code, pr02 login,
// pr04 full name, pr03_1 and pr03_2 password and confirmation, pr05 notes; on a good OK pr03
// receives the new password's salted verifier. pr06, the role, goes through unchanged.
class admin_addedituser : public edit_form {
    Q_OBJECT
public:
    // `mayChangeCode`: only an administrator changes an operator code, also on their own row.
    admin_addedituser(const UiContext &context, aform *caller, const QString &mode, bool mayChangeCode = true);

    txtbase *TxtKod;
    txtbase *txtLogin;
    txtbase *txtFIO;
    txtbase *txtPass;
    txtbase *txtPass2;
    aedtbox *edtNote;

protected:
    // The checks of OK; a failure shows its message under the dialog's caption, puts the focus on
    // its field and keeps the dialog open.
    bool QueryUnload() override;

private:
    qint64 m_editedRecno = 0;
};

} // namespace remit
