#pragma once

#include "platform/xbase/value.h"

#include <QString>

namespace remit {

class CSFW;
class DataSession;
class FunctionRegistry;
class RecordSource;
class WorkArea;

// The users table v09 as the login, the password change and the operator look-up use it: the
// session's open v09 when it has one, else BASE\v09.dbf opened shared for as long as this object
// lives (and closed again, which also lets go of a record lock taken through it). The selected area
// stays as it was.
class UsersTable {
public:
    // Throws XbaseError when the table cannot be opened.
    UsersTable(DataSession &session, const QString &basePath);
    ~UsersTable();
    UsersTable(const UsersTable &) = delete;
    UsersTable &operator=(const UsersTable &) = delete;

    WorkArea &area() const { return *m_area; }
    RecordSource &source() const;
    // The index of a field, or -1 when the table's layout has none of that name (an older layout
    // has no verifier column).
    int field(const QString &name) const;
    // The first visible row whose v09__01 is `id`; 0 when there is none.
    qint64 findById(int id) const;
    // Whether row `recno` is hidden (the table's own deletion mark, as the session hides it).
    bool hidden(qint64 recno) const;

private:
    DataSession &m_session;
    WorkArea *m_area = nullptr;
    bool m_openedHere = false;
    int m_selected = 0;
};

// The verifier column the table upgrade adds behind v09__99: the encoded salted hash of the
// password. v09__04 keeps the older integer checksum of rows written before it and is 0 in rows
// that carry a verifier.
inline const QString kVerifierField = QStringLiteral("v09__08");

// Stores a new verifier in a row: v09__08 takes it and v09__04 becomes 0. Throws XbaseError when
// the table has no verifier column yet (its upgrade is still to run).
void writePasswordVerifier(RecordSource &v09, qint64 recno, const QString &verifier);

// The user found by a login: the values check_user hands back to the login dialog.
struct LoginUser {
    QString name;                       // v09__05
    QString role = QStringLiteral("U"); // v09__07
    int id = 0;                         // v09__01
    int kod = 0;                        // v09__02
};

enum class LoginCheck {
    Accepted,
    Refused,       // no live user of that login, or a password that is not his
    OlderPassword, // the login's row carries only the older checksum, which cannot be checked
};

// The first live row (v09__99 = 0) in table order whose trimmed login equals the given one trimmed
// and upper-cased, and whose verifier accepts the password. An empty login matches nothing. When
// the login exists only in rows without a salted verifier, the answer says so: such a row cannot
// log in until an administrator sets a new password. Any failure on the way (the table missing or
// locked) is a refusal. `found` receives the user on acceptance.
LoginCheck checkUser(DataSession &session, const QString &basePath, const QString &login, const QString &password,
                     LoginUser *found = nullptr);
inline bool check_user(DataSession &session, const QString &basePath, const QString &login, const QString &password,
                       LoginUser *found = nullptr)
{
    return checkUser(session, basePath, login, password, found) == LoginCheck::Accepted;
}

// The first live row of a login as checkUser finds it, without a password: for the administrators'
// command line, whose user holds the installation's files anyway. Throws XbaseError when the table
// cannot be read.
bool findLiveUser(DataSession &session, const QString &basePath, const QString &login, LoginUser *found);

// Gives the first live row of a login, as findLiveUser finds it, a salted verifier of `password`
// (trimmed; it must not be empty) under the row's lock: the way back in for a user whose row holds
// only the older checksum, or who lost the password. False, with nothing written, when no live row
// has that login. Throws XbaseError when the table cannot be opened, the row stays locked, or the
// table has no verifier column yet.
bool setUserPassword(DataSession &session, const QString &basePath, const QString &login, const QString &password,
                     LoginUser *found = nullptr);

// Puts a user's codes into the application object as a good login does.
void signIn(CSFW &app, const LoginUser &user);

// The operator code v09__02 of a user given by id (a number, v09__01) or by login (a text compared
// trimmed and in full with v09__03); deleted users (v09__99 = 1) count. 0 when no row matches.
int v09_n(DataSession &session, const QString &basePath, const Value &value);

// Makes v09_n callable by name; the base directory is the public mbasepath ("BASE\" without it).
void registerLoginProcedures(FunctionRegistry &registry);

} // namespace remit
