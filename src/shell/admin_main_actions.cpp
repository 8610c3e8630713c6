/*
 * Adds, edits and deletes users from the list window. Adding and editing share one path: the
 * rights are checked, the variables pr01 to pr06 and the two extra password ones are filled, the
 * modal dialog changes them, and dialogEntry gathers them into a UserEntry for UsersAdmin.
 * Deletion needs only a yes/no answer and the row's id. The ListUsers cursor is a copy of the
 * table, so after a successful write the same change is made in it by hand instead of reading the
 * table again. A refused write leaves the cursor alone and, for a failed lock or a taken login,
 * shows a message.
 */
#include "shell/admin_main.h"

#include "core/app/csfw.h"
#include "core/app/prompter.h"
#include "platform/xbase/session/data_session.h"
#include "shell/admin_addedituser.h"

#include "ui/grid/smart_grid.h"

namespace remit {

// The three writes of the users window: each reads the dialog's variables, writes v09 through
// UsersAdmin under its lock, and brings the list in step only with what was written.

// What the dialog left in its variables, as the row to write.
UserEntry admin_main::dialogEntry() const
{
    UserEntry entry;
    entry.kod = int(vars().value(QStringLiteral("pr01")).number());
    entry.login = storedLogin(vars().value(QStringLiteral("pr02")).text());
    // Trimming comes before the cut, so leading blanks do not use up any of the 40 characters; the
    // note below follows the same order with 200.
    entry.name = vars().value(QStringLiteral("pr04")).text().trimmed().left(40);
    entry.note = vars().value(QStringLiteral("pr05")).text().trimmed().left(200);
    entry.role = vars().value(QStringLiteral("pr06")).text();
    entry.verifier = vars().value(QStringLiteral("pr03")).text();
    return entry;
}

void admin_main::addNew()
{
    if (!isAdministrator()) {
        message(QStringLiteral("У вас нет прав добавлять пользователя!"));
        return;
    }
    // The frame has to stay alive until dialogEntry has run, because the dialog and dialogEntry
    // exchange their data only through these variables.
    PrivateFrame frame(vars());
    frame.set(QStringLiteral("pr01"), Value(0));
    frame.set(QStringLiteral("pr02"), Value(QString()));
    frame.set(QStringLiteral("pr03"), Value(QString()));
    frame.set(QStringLiteral("pr04"), Value(QStringLiteral("Новый пользователь")));
    frame.set(QStringLiteral("pr05"), Value(QString()));
    // A new user starts with role U, the same default as UserEntry::role, unless the dialog
    // changes it.
    frame.set(QStringLiteral("pr06"), Value(QStringLiteral("U")));
    frame.set(QStringLiteral("pr03_1"), Value(QString()));
    frame.set(QStringLiteral("pr03_2"), Value(QString()));
    admin_addedituser dialog(m_dialogContext, this, QStringLiteral("ADD"));
    if (!dialog.run().logical())
        return;

    const UserWriteResult written = admin().add(dialogEntry());
    switch (written.status) {
    case UserWrite::LockFailed: message(QStringLiteral("INSERT: Ошибка блокировки v09.dbf!")); break;
    case UserWrite::LoginTaken: message(QStringLiteral("Логин уже существует!")); break;
    case UserWrite::Missing: break;
    case UserWrite::Written: {
        const UserEntry &e = written.kept;
        // The values stand in the field order of listUsersSchema: id, code, login, checksum, name,
        // note, role, deletion flag. A change to that schema must be repeated here and in
        // UsersAdmin::loadList.
        list().append(Record{Value(written.id), Value(e.kod), Value(e.login), Value(0), Value(e.name), Value(e.note),
                             Value(e.role), Value(0)});
        break;
    }
    }
    RefreshForm();
    grdListUser->setFocus();
}

void admin_main::edit()
{
    WorkArea &area = list();
    if (area.eof())
        return;
    const int id = int(area.value(QStringLiteral("v09__01")).number());
    // The test against 0 keeps a session without a user id from counting as the owner of a row
    // whose id reads as 0.
    const bool own = id == userId() && userId() != 0;
    if (!isAdministrator() && !own) {
        message(QStringLiteral("У вас нет прав редактировать пользователя!"));
        return;
    }
    // The position is remembered because the dialog gets this window and its list; the replaces
    // after the write must hit the edited row wherever the cursor stands by then.
    const qint64 recno = area.recno();
    PrivateFrame frame(vars());
    frame.set(QStringLiteral("pr01"), Value(int(area.value(QStringLiteral("v09__02")).number())));
    frame.set(QStringLiteral("pr02"), Value(area.value(QStringLiteral("v09__03")).text().trimmed()));
    frame.set(QStringLiteral("pr03"), Value(QString()));
    frame.set(QStringLiteral("pr04"), Value(area.value(QStringLiteral("v09__05")).text().trimmed()));
    frame.set(QStringLiteral("pr05"), Value(area.value(QStringLiteral("v09__06")).text().trimmed()));
    frame.set(QStringLiteral("pr06"), Value(area.value(QStringLiteral("v09__07")).text()));
    frame.set(QStringLiteral("pr03_1"), Value(QString()));
    frame.set(QStringLiteral("pr03_2"), Value(QString()));
    // Only an administrator gives rights: a user editing their own row keeps code and role.
    admin_addedituser dialog(m_dialogContext, this, QStringLiteral("EDIT"), isAdministrator());
    if (!dialog.run().logical())
        return;

    // The right is passed on as well as shown in the dialog: without it UsersAdmin ignores the
    // code and role in the entry and takes the stored ones.
    const UserWriteResult written = admin().edit(id, dialogEntry(), isAdministrator());
    switch (written.status) {
    case UserWrite::LockFailed: message(QStringLiteral("EDIT: Ошибка блокировки v09.dbf!")); break;
    case UserWrite::LoginTaken: message(QStringLiteral("Логин уже существует!")); break;
    case UserWrite::Missing: break;
    case UserWrite::Written: {
        // `kept` is what the table now holds, not what was typed, so the list shows the normalised
        // login and, for a user without rights, the unchanged code and role.
        const UserEntry &e = written.kept;
        area.go(recno);
        area.replace(QStringLiteral("v09__02"), Value(e.kod));
        area.replace(QStringLiteral("v09__03"), Value(e.login));
        area.replace(QStringLiteral("v09__05"), Value(e.name));
        area.replace(QStringLiteral("v09__06"), Value(e.note));
        area.replace(QStringLiteral("v09__07"), Value(e.role));
        // The logged-in user's own name changes only once the row says so.
        if (own && context().oapp) {
            context().oapp->User_Login = e.login;
            context().oapp->User_Name = e.name;
            context().oapp->ShowCaption();
        }
        break;
    }
    }
    grdListUser->setFocus();
    RefreshForm();
}

void admin_main::DelUser()
{
    WorkArea &area = list();
    if (area.eof())
        return;
    const int id = int(area.value(QStringLiteral("v09__01")).number());
    // Administrators' rows and the user's own row are passed over without a message, before the
    // question is asked.
    if (area.value(QStringLiteral("v09__07")).text() == u"A" || (id == userId() && userId() != 0))
        return;
    // Without a prompter nobody can confirm, so nothing is deleted.
    if (!context().prompter
        || !context().prompter->askYesNo(QStringLiteral("Удалить пользователя?"), QStringLiteral("ВНИМАНИЕ!")))
        return;
    switch (admin().remove(id)) {
    case UserWrite::LockFailed: message(QStringLiteral("DELETE: Ошибка блокировки v09.dbf!")); break;
    case UserWrite::Written:
        area.deleteRecord();
        area.skip(1);
        // The cursor moves to the following row; when the deleted one was the last, it steps back,
        // and goBottom is the last resort if that also finds no row.
        if (area.eof() && !area.bof())
            area.skip(-1);
        if (area.eof())
            area.goBottom();
        break;
    case UserWrite::Missing:
    case UserWrite::LoginTaken: break;
    }
    RefreshForm();
    grdListUser->setFocus();
}

} // namespace remit
