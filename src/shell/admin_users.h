#pragma once

#include "platform/xbase/schema.h"

#include <QString>

#include <optional>

namespace remit {

class DataSession;
class WorkArea;

// The table side of the users window: the list it shows, the buttons a user may press, and the
// writes to BASE\v09.dbf with their locks. No widgets here.

// The fields of the list cursor ListUsers: those of v09 up to v09__99, without the password
// verifier, which the window never needs to show or hold.
Schema listUsersSchema();

// The buttons of the users window for the logged-in user and the current row.
struct AdminButtons {
    bool add = false;
    bool edit = false;
    bool del = false;
    bool reload = true;
};
// Add for an administrator; Edit on a row for an administrator or the row's owner; Delete on a row
// that is not an administrator's, for an administrator; Reload always.
AdminButtons adminButtons(bool administrator, bool hasRow, bool ownRow, const QString &rowRole);

// One user as the dialog leaves it.
struct UserEntry {
    int kod = 0;
    QString login; // trimmed and upper-cased before it is written
    QString name;
    QString note;
    QString role = QStringLiteral("U");
    QString verifier; // the new password's salted verifier
};

enum class UserWrite {
    Written,
    LockFailed, // the row or the file is locked by another workstation: nothing written
    Missing,    // the row is no longer in the table: nothing written
    LoginTaken, // another live user has that login by now: nothing written
};

struct UserWriteResult {
    UserWrite status = UserWrite::Missing;
    int id = 0;     // the row written
    UserEntry kept; // what was written (an edit without the right to change code and role keeps the stored ones)
};

// The field a check of the dialog points at.
enum class UserField { Login, Name, Password, Confirmation };
struct UserFormProblem {
    QString message;
    UserField field;
};

// The login the table keeps: trimmed and upper-cased in code page 1251.
QString storedLogin(const QString &typed);

// The dialog's checks on OK, in order: an empty login, a login longer than the table holds, an
// empty full name, a login another row of the list has (the edited row `editedRecno` aside; 0 when
// adding), an empty password, a confirmation that differs. Nothing when all pass.
std::optional<UserFormProblem> checkUserForm(const QString &login, const QString &name, const QString &password,
                                             const QString &confirmation, WorkArea &list, qint64 editedRecno);

class UsersAdmin {
public:
    // `basePath` as the configuration gives it ("BASE\"); the table is opened through `session`.
    UsersAdmin(DataSession &session, const QString &basePath);

    // GetListUsers: `list` is emptied and gets every live row of v09 in table order.
    void loadList(WorkArea &list);
    // AddNew under the file lock: a record carrying the table's deletion mark is recalled (keeping
    // its id), else a row is appended. A live row that took the login since the list was read
    // refuses the addition, so nobody else's new user is overwritten.
    UserWriteResult add(UserEntry entry);
    // Edit of the row `id` under its record lock (under the file lock when the login changes, so
    // that no other workstation can take the same login at the same time). Without
    // `mayChangeRights` the stored operator code and role stay.
    UserWriteResult edit(int id, UserEntry entry, bool mayChangeRights);
    // DelUser: v09__99 becomes 1 under the record lock.
    UserWrite remove(int id);

private:
    DataSession &m_session;
    QString m_basePath;
};

} // namespace remit
