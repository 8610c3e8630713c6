#pragma once

#include "platform/xbase/eval/vars.h"
#include "shell/admin_users.h"
#include "ui/window/baseform.h"

class QLabel;
class QMenu;

namespace remit {

class aedtbox;
class new_pageframe;
class smart_grid;

// The users window frmAdminMain ("Настройки системы"), opened from "Сервис" / "Настройка": the
// live users of BASE\v09.dbf as a snapshot in the cursor ListUsers, with adding, editing and
// deleting (which only marks the row) through the dialog frmEditNewForm. What a user may press
// follows their role and the current row (adminButtons).
class admin_main : public baseform {
    Q_OBJECT
public:
    explicit admin_main(const UiContext &context);

    // Opens the window as the menu row `bar` of `popup` does; false when it refused to open.
    static bool open(const UiContext &context, int bar = 0, const QString &popup = {});

    new_pageframe *PageFrame;
    QLabel *lblList;
    smart_grid *grdListUser;
    aedtbox *edtNote;

    bool Load() override;
    bool Init(int lnNumPad, const QString &lcPopUp) override;
    void Activate() override;
    void RefreshToolBars() override;
    void RefreshForm() override;
    void ReLoad() override;
    bool AddNew() override;
    void Edit() override;
    bool Delete() override;
    void Destroy() override;

    // GetListUsers: the snapshot of the live users, the first row current.
    void GetListUsers();
    // The deletion behind the toolbar's Delete.
    void DelUser();
    // What the logged-in user may press on the current row.
    AdminButtons buttons() const;
    // The grid's shortcut menu, built but not run; the caller owns it.
    QMenu *shortcutMenu();
    WorkArea &list() const;

private:
    void addNew();
    void edit();
    UserEntry dialogEntry() const;
    void message(const QString &text);
    void showCurrentRow();
    bool isAdministrator() const;
    int userId() const;
    QString basePath() const;
    UsersAdmin admin() const;
    Vars &vars() const;

    UiContext m_dialogContext;
    mutable Vars m_ownVars; // only when the program gave no variables (a window shown on its own)
};

} // namespace remit
