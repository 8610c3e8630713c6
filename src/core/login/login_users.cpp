/*
 * Looks up users in v09 and changes their password verifiers. Each operation builds a UsersTable
 * on the stack, which supplies the open table and restores the selected area when it goes.
 * checkUser, findLiveUser and setUserPassword share one scan, scanLiveUsers, and differ in the
 * callback that takes or passes over a matching row. v09_n scans by itself, because it also counts
 * users that are no longer live. Record numbers start at 1, so 0 can stand for "no row".
 */
#include "core/login/login_users.h"

#include "core/app/csfw.h"
#include "core/login/login_password.h"
#include "platform/xbase/eval/function_registry.h"
#include "platform/xbase/eval/vars.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

#include <exception>
#include <stdexcept>

namespace remit {

namespace {

const QString kAlias = QStringLiteral("v09");

// A negative index, which UsersTable::field gives for a column the layout lacks, reads as empty
// text, so a table without the verifier column can still be scanned.
QString trimmedText(const RecordSource &source, qint64 recno, int field)
{
    return field < 0 ? QString() : source.value(recno, field).text().trimmed();
}

} // namespace

// The selected area is noted in the initializer list, before use() in the body can change it.
UsersTable::UsersTable(DataSession &session, const QString &basePath)
    : m_session(session), m_selected(session.selectedNumber())
{
    m_area = session.find(kAlias);
    if (!m_area) {
        m_area = &session.use(basePath + QStringLiteral("v09.dbf"), kAlias, UseMode::Shared, false);
        m_openedHere = true;
    }
}

UsersTable::~UsersTable()
{
    // An area that was open before stays open for its other users and is only unlocked; closing it
    // would take the table away from them.
    if (m_openedHere)
        m_session.close(kAlias);
    else
        m_area->unlock();
    m_session.select(m_selected);
}

RecordSource &UsersTable::source() const
{
    return m_area->source();
}

int UsersTable::field(const QString &name) const
{
    return m_area->fieldIndex(name);
}

// Both conditions count: a row with the deletion mark stays visible while the area does not hide
// such rows. The state in v09__99 is a separate matter, tested by scanLiveUsers.
bool UsersTable::hidden(qint64 recno) const
{
    return m_area->deletedHidden() && source().isDeleted(recno);
}

qint64 UsersTable::findById(int id) const
{
    const int key = field(QStringLiteral("v09__01"));
    if (key < 0)
        return 0;
    const qint64 count = source().recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        if (hidden(recno))
            continue;
        const Value v = source().value(recno, key);
        // Null is ruled out first, so a row without an id cannot match even when 0 is sought.
        if (!v.isNull() && v.number() == id)
            return recno;
    }
    return 0;
}

// Reads the whole record, changes up to two columns and writes everything back. The caller must
// hold the row's lock, as setUserPassword does; otherwise a change another workstation makes
// between the read and the write would be overwritten with the old values.
void writePasswordVerifier(RecordSource &v09, qint64 recno, const QString &verifier)
{
    const int column = v09.schema().indexOf(kVerifierField);
    if (column < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found.").arg(kVerifierField.toUpper()));
    Record row = v09.read(recno);
    row[column] = Value(verifier);
    // The checksum column is optional: without it the verifier is still stored.
    const int checksum = v09.schema().indexOf(QStringLiteral("v09__04"));
    if (checksum >= 0)
        row[checksum] = Value(0);
    v09.write(recno, row);
}

namespace {

// The live rows (v09__99 = 0) whose trimmed login is `wanted`, in table order, until `take`
// returns true; the user of that row, or nothing.
template<typename Take> bool scanLiveUsers(const UsersTable &users, const QString &wanted, Take take, LoginUser *found)
{
    const RecordSource &v09 = users.source();
    const int id = users.field(QStringLiteral("v09__01")), kod = users.field(QStringLiteral("v09__02")),
              name = users.field(QStringLiteral("v09__03")), fullName = users.field(QStringLiteral("v09__05")),
              role = users.field(QStringLiteral("v09__07")), state = users.field(QStringLiteral("v09__99"));
    // Without the login or the state column no row can be judged, so the scan finds nobody.
    if (name < 0 || state < 0)
        return false;
    const qint64 count = v09.recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        // A null state is not taken for 0: such a row is passed over like a deleted user.
        if (users.hidden(recno) || v09.value(recno, state).number() != 0 || v09.value(recno, state).isNull())
            continue;
        // The callback sees only live rows with the right login, and false from it sends the scan
        // on. With two live rows of one login, a password refused by the first can still be
        // accepted by the second.
        if (trimmedText(v09, recno, name) != wanted || !take(recno))
            continue;
        if (found) {
            found->name = v09.value(recno, fullName).text();
            found->role = v09.value(recno, role).text();
            found->id = int(v09.value(recno, id).number());
            found->kod = int(v09.value(recno, kod).number());
        }
        return true;
    }
    return false;
}

} // namespace

LoginCheck checkUser(DataSession &session, const QString &basePath, const QString &login, const QString &password,
                     LoginUser *found)
{
    // Only the typed login is upper-cased; the stored one is compared as it stands. " ivanov"
    // therefore finds a row holding "IVANOV", but not one holding "Ivanov".
    const QString wanted = login.trimmed().toUpper();
    if (wanted.isEmpty())
        return LoginCheck::Refused;
    try {
        const UsersTable users(session, basePath);
        const int verifier = users.field(kVerifierField);
        bool olderOnly = false;
        // A row without a salted verifier sets olderOnly and is passed over, so a later row of the
        // same login may still accept the password. The flag is read only when no row did.
        const auto passwordFits = [&](qint64 recno) {
            const QString stored = trimmedText(users.source(), recno, verifier);
            if (!isPasswordVerifier(stored)) {
                olderOnly = true;
                return false;
            }
            return passwordMatches(stored, password);
        };
        if (scanLiveUsers(users, wanted, passwordFits, found))
            return LoginCheck::Accepted;
        return olderOnly ? LoginCheck::OlderPassword : LoginCheck::Refused;
    } catch (const std::exception &) {
        // A table that cannot be read lets nobody in; the dialog says so as for a wrong password.
        return LoginCheck::Refused;
    }
}

bool findLiveUser(DataSession &session, const QString &basePath, const QString &login, LoginUser *found)
{
    const QString wanted = login.trimmed().toUpper();
    if (wanted.isEmpty())
        return false;
    const UsersTable users(session, basePath);
    // The callback takes the first candidate, so `found` describes the same row that
    // setUserPassword would change.
    return scanLiveUsers(
        users, wanted, [](qint64) { return true; }, found);
}

bool setUserPassword(DataSession &session, const QString &basePath, const QString &login, const QString &password,
                     LoginUser *found)
{
    const QString wanted = login.trimmed().toUpper();
    if (wanted.isEmpty())
        return false;
    // A password of blanks alone counts as empty. The exception is not an XbaseError, so a caller
    // that catches only that type will not catch this one.
    if (password.trimmed().isEmpty())
        throw std::invalid_argument("the password must not be empty");
    const UsersTable users(session, basePath);
    qint64 row = 0;
    // `found` is filled here, before the lock and the write, so it may already hold the user when
    // a later step throws.
    if (!scanLiveUsers(
            users, wanted,
            [&row](qint64 recno) {
                row = recno;
                return true;
            },
            found))
        return false;
    // Tested ahead of the hashing and the lock; writePasswordVerifier makes the same test, but
    // only once the row is locked.
    if (users.field(kVerifierField) < 0)
        throw XbaseError(XbaseError::FieldNotFound,
                         QStringLiteral("Variable '%1' is not found.").arg(kVerifierField.toUpper()));
    // The hash takes a moment; it is made before the row is locked, so the lock is short.
    const QString verifier = makePasswordVerifier(password);
    if (!users.source().lockRecord(row))
        throw XbaseError(XbaseError::RecordInUseByAnother, QStringLiteral("EDIT: Ошибка блокировки v09.dbf!"));
    // If the write throws, the unlock below is skipped and the destructor of `users` lets go of
    // the lock.
    writePasswordVerifier(users.source(), row, verifier);
    users.source().unlock();
    return true;
}

void signIn(CSFW &app, const LoginUser &user)
{
    // User_ID is the value by which the password change later finds the user's row.
    app.User_Name = user.name;
    app.User_ID = user.id;
    app.User_Kod = user.kod;
    app.User_Role = user.role;
    // The operator's number goes into the central server's messages, so only where they are sent.
    if (!app.SPS_IP.isEmpty())
        app.setOperator(app.User_Kod);
}

int v09_n(DataSession &session, const QString &basePath, const Value &value)
{
    if (value.isNull() || !(value.isNumeric() || value.isText()))
        return 0;
    const UsersTable users(session, basePath);
    const RecordSource &v09 = users.source();
    const int key = users.field(value.isText() ? QStringLiteral("v09__03") : QStringLiteral("v09__01"));
    const int kod = users.field(QStringLiteral("v09__02"));
    if (key < 0 || kod < 0)
        return 0;
    // Unlike in checkUser, the text is not upper-cased, so "ivanov" does not match "IVANOV". An
    // empty text is not refused either and matches a row whose login is blank.
    const QString login = value.text().trimmed();
    const qint64 count = v09.recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        if (users.hidden(recno))
            continue;
        const Value stored = v09.value(recno, key);
        const bool match =
            value.isText() ? stored.text().trimmed() == login : !stored.isNull() && stored.number() == value.number();
        if (match)
            return int(v09.value(recno, kod).number());
    }
    return 0;
}

void registerLoginProcedures(FunctionRegistry &registry)
{
    registry.add(QStringLiteral("v09_n"), 1, 1, [](EvalContext &context, const Args &args) -> Value {
        if (!context.session)
            throw XbaseError(XbaseError::NoTableOpen, QStringLiteral("No table is open in the current work area."));
        // The base directory must end with its separator, because UsersTable appends the file name
        // directly: "BASE\" becomes "BASE\v09.dbf". The same holds for mbasepath.
        QString base = QStringLiteral("BASE\\");
        if (context.vars && context.vars->exists(QStringLiteral("mbasepath")))
            base = context.vars->value(QStringLiteral("mbasepath")).text();
        return Value(v09_n(*context.session, base, args[0]));
    });
}

} // namespace remit
