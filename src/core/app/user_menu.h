#pragma once

#include "platform/xbase/eval/bar_clauses.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>

namespace remit {

class DataSession;
struct EvalContext;

// Admin_GetUserMenu: every row of BASE\v02.dbf into the cursor `cursorName` of the session, with
// the columns menu_id, typeit, name, pad_number, popup_name, form, dop and usl (v02__01 ... v02__08,
// of the table's own types), ordered by typeit, pad_number and name. The user id is accepted and
// not used: every user gets the same rows, and their conditions decide. The cursor is selected.
// Throws XbaseError when v02 cannot be read or lacks one of the fields.
void Admin_GetUserMenu(DataSession &session, const QString &basePath, const QString &cursorName, int userId);

// One bar of the user menu, as a used row of v02 defines it.
struct UserMenuBar {
    int kind = 0;                // 0: the bar opens the sub-popup `form`; anything else: a command bar
    int bar = 0;                 // its number within its popup
    QString prompt;              // may carry the access-key marker "\<"
    QString popup;               // the popup that receives it
    QString form;                // the sub-popup's name, or the bar's command (see TypeCmd)
    BarClauses clauses;          // the further clauses of the row, parsed by the closed menu notation
    bool roundingSwitch = false; // the command names CR_ROUNDING: the bar carries a check mark

    bool opensPopup() const { return kind == 0; }
};

// A row that cannot become a bar (a clause the notation does not accept): an error of the
// installation data, reported with the row's prompt; the row is left out.
using MenuRowError = std::function<void(const QString &prompt, const std::exception &error)>;

// The walk of CreateUserMenu: the rows of v02 (through Admin_GetUserMenu into the cursor
// _UserMenu) whose stored condition holds. Each condition is evaluated by check_usl with _UserMenu
// the current table, so a condition may name its columns and read the application object; an
// empty condition holds, one that fails or gives no logical leaves its row out, silently. The
// cursor is closed at the end and the selected area restored. `context.session` must be set.
QList<UserMenuBar> userMenuBars(EvalContext &context, const QString &basePath, int userId,
                                const MenuRowError &onError = {});

} // namespace remit
