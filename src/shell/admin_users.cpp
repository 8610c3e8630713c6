/*
 * Reads and writes the users table v09 and holds the rules for logins, form checks and buttons.
 * Each UsersAdmin operation opens its own UsersTable, looks up the field positions through
 * UserFields and, when it writes, takes a lock, tests the row or login again under it, writes and
 * unlocks. That second test matters because checkUserForm sees only the window's snapshot, which
 * other workstations may have outdated. Logins are compared in the form storedLogin gives them, so
 * callers pass typed text through it first.
 */
#include "shell/admin_users.h"

#include "core/login/login_users.h"
#include "core/schema/schema_catalog.h"
#include "platform/xbase/session/cursor.h"
#include "platform/xbase/session/data_session.h"
#include "platform/xbase/xbase_error.h"

namespace remit {

namespace {

constexpr int kLoginWidth = 10;
const QString kAdministrator = QStringLiteral("A");

// Field positions of v09 as this installation's table has them.
struct UserFields {
    // Positions are looked up by name once per operation, so the code does not depend on the
    // physical order of the fields. The check in the body also covers loadList, so a table without
    // the verifier field cannot even be listed.
    explicit UserFields(const UsersTable &t)
        : id(t.field(QStringLiteral("v09__01"))), kod(t.field(QStringLiteral("v09__02"))),
          login(t.field(QStringLiteral("v09__03"))), checksum(t.field(QStringLiteral("v09__04"))),
          name(t.field(QStringLiteral("v09__05"))), note(t.field(QStringLiteral("v09__06"))),
          role(t.field(QStringLiteral("v09__07"))), deleted(t.field(QStringLiteral("v09__99"))),
          verifier(t.field(kVerifierField))
    {
        // A table whose upgrade has not added the verifier column cannot take a password: nothing
        // is written rather than a user without one.
        if (verifier < 0)
            throw XbaseError(XbaseError::FieldNotFound,
                             QStringLiteral("Variable '%1' is not found.").arg(kVerifierField.toUpper()));
    }
    int id, kod, login, checksum, name, note, role, deleted, verifier;
};

// A row can be gone in two ways: by the table's own deletion mark or by a nonzero v09__99. Only a
// row with neither counts as a user.
bool isLive(const UsersTable &t, const UserFields &f, qint64 recno)
{
    return !t.source().isDeleted(recno) && t.source().value(recno, f.deleted).number() == 0;
}

// A live row other than `except` whose login is `login`; 0 when none.
qint64 liveRowWithLogin(const UsersTable &t, const UserFields &f, const QString &login, qint64 except)
{
    const qint64 count = t.source().recordCount();
    // Record numbers start at 1, which leaves 0 free both for "none found" and, as `except`, for
    // "leave out no row".
    for (qint64 recno = 1; recno <= count; ++recno) {
        if (recno != except && isLive(t, f, recno) && t.source().value(recno, f.login).text().trimmed() == login)
            return recno;
    }
    return 0;
}

// The id and the deletion flag are left alone on purpose: an edit must keep both, and add sets the
// flag itself. The row must already have all its fields, since they are assigned by position.
void fill(Record &row, const UserFields &f, const UserEntry &e)
{
    row[f.kod] = Value(e.kod);
    row[f.login] = Value(e.login);
    row[f.name] = Value(e.name);
    row[f.note] = Value(e.note);
    row[f.role] = Value(e.role);
    row[f.checksum] = Value(0);
    row[f.verifier] = Value(e.verifier);
}

} // namespace

Schema listUsersSchema()
{
    Schema schema;
    // The order of the remaining fields is a contract: loadList and admin_main::addNew append
    // records by position, eight values from v09__01 to v09__99.
    for (const Field &field : SchemaCatalog::withoutAutoinc(SchemaCatalog::schema(QStringLiteral("v09")))) {
        if (field.name.compare(kVerifierField, Qt::CaseInsensitive) != 0)
            schema.append(field);
    }
    return schema;
}

// For example, an administrator on a row with role "A" gets add and edit but no delete, while an
// ordinary user on their own row gets edit and reload only.
AdminButtons adminButtons(bool administrator, bool hasRow, bool ownRow, const QString &rowRole)
{
    AdminButtons b;
    b.add = administrator;
    b.edit = hasRow && (administrator || ownRow);
    b.del = hasRow && administrator && rowRole != kAdministrator;
    b.reload = true;
    return b;
}

QString storedLogin(const QString &typed)
{
    // " ivan " becomes "IVAN". Applying it twice changes nothing, so add and edit can repeat it on
    // a login the dialog side has already converted.
    return typed.trimmed().toUpper();
}

// The first failed check decides the message and the field, so the order of the tests is the order
// in which a user meets them.
std::optional<UserFormProblem> checkUserForm(const QString &login, const QString &name, const QString &password,
                                             const QString &confirmation, WorkArea &list, qint64 editedRecno)
{
    const QString wanted = storedLogin(login);
    if (wanted.isEmpty())
        return UserFormProblem{QStringLiteral("Логин не может быть пустым!"), UserField::Login};
    // The table keeps 10 characters: a longer login would be cut and could then equal another.
    if (wanted.size() > kLoginWidth)
        return UserFormProblem{QStringLiteral("Логин не может быть длиннее %1 символов!").arg(kLoginWidth),
                               UserField::Login};
    if (name.trimmed().isEmpty())
        return UserFormProblem{QStringLiteral("Имя не может быть пустым!"), UserField::Name};
    const int loginField = list.fieldIndex(QStringLiteral("v09__03"));
    const qint64 count = list.source().recordCount();
    for (qint64 recno = 1; recno <= count; ++recno) {
        // The edited row is left out, or keeping one's own login would be reported as taken. With
        // 0 no row is left out, as record numbers begin at 1.
        if (recno == editedRecno || list.source().isDeleted(recno))
            continue;
        if (storedLogin(list.source().value(recno, loginField).text()) == wanted)
            return UserFormProblem{QStringLiteral("Логин уже существует!"), UserField::Login};
    }
    // This holds for edits too: every accepted form carries a password, and fill accordingly
    // writes the verifier each time.
    if (password.trimmed().isEmpty())
        return UserFormProblem{QStringLiteral("Пароль не может быть пустым!"), UserField::Password};
    if (password.trimmed() != confirmation.trimmed())
        return UserFormProblem{QStringLiteral("Пароль и его подтверждение не совпадают!"), UserField::Confirmation};
    return std::nullopt;
}

// The session is kept by reference and must outlive this object.
UsersAdmin::UsersAdmin(DataSession &session, const QString &basePath) : m_session(session), m_basePath(basePath) {}

void UsersAdmin::loadList(WorkArea &list)
{
    // Only a cursor is emptied, so a list that happened to lie on a real table would keep its
    // records.
    if (auto *cursor = dynamic_cast<Cursor *>(&list.source()))
        cursor->zap();
    {
        UsersTable table(m_session, m_basePath);
        const UserFields f(table);
        // The values are appended in this order, which must match listUsersSchema; the verifier is
        // left out here as it is there.
        const int fields[] = {f.id, f.kod, f.login, f.checksum, f.name, f.note, f.role, f.deleted};
        const qint64 count = table.source().recordCount();
        for (qint64 recno = 1; recno <= count; ++recno) {
            if (!isLive(table, f, recno))
                continue;
            Record row;
            for (int field : fields)
                row << table.source().value(recno, field);
            list.append(row);
        }
    }
    list.goTop();
}

UserWriteResult UsersAdmin::add(UserEntry entry)
{
    entry.login = storedLogin(entry.login);
    UserWriteResult result;
    UsersTable table(m_session, m_basePath);
    const UserFields f(table);
    RecordSource &v09 = table.source();
    // The file lock spans both the search for the login and the write; with a record lock alone,
    // two workstations could each find the login free and both add it.
    if (!v09.lockFile()) {
        result.status = UserWrite::LockFailed;
        return result;
    }
    if (liveRowWithLogin(table, f, entry.login, 0) != 0) {
        v09.unlock();
        result.status = UserWrite::LoginTaken;
        return result;
    }
    qint64 recalled = 0;
    const qint64 count = v09.recordCount();
    for (qint64 recno = 1; recno <= count && !recalled; ++recno) {
        // Only the table's own mark makes a row reusable. Rows deleted through remove carry
        // v09__99 = 1 without that mark, so they are not recycled.
        if (v09.isDeleted(recno))
            recalled = recno;
    }
    qint64 recno;
    if (recalled) {
        Record row = v09.read(recalled);
        fill(row, f, entry);
        // The old record may still have v09__99 set; without this reset isLive would go on hiding
        // the recalled user.
        row[f.deleted] = Value(0);
        v09.write(recalled, row);
        v09.setDeleted(recalled, false);
        recno = recalled;
    } else {
        Record row;
        // Starts from a blank record in schema order, so fields that fill does not know still get
        // a value of their own type.
        for (const Field &field : v09.schema())
            row << (field.nullable ? Value::null(field.valueType()) : Value::empty(field.valueType()));
        fill(row, f, entry);
        row[f.deleted] = Value(0);
        recno = v09.append(row);
    }
    // Read back from the table while the lock is held: a recalled row has its former id, not a new
    // one.
    result.id = int(v09.value(recno, f.id).number());
    v09.unlock();
    result.status = UserWrite::Written;
    result.kept = entry;
    return result;
}

UserWriteResult UsersAdmin::edit(int id, UserEntry entry, bool mayChangeRights)
{
    entry.login = storedLogin(entry.login);
    UserWriteResult result;
    result.id = id;
    UsersTable table(m_session, m_basePath);
    const UserFields f(table);
    RecordSource &v09 = table.source();
    // The row is found before any lock is taken, which is why isLive is asked again once the lock
    // is held.
    const qint64 recno = table.findById(id);
    if (recno == 0)
        return result; // Missing
    // With "IVAN" stored, typing "ivan" is no change and needs the record lock only; "PETR" is a
    // change and locks the whole file.
    const bool loginChanges = v09.value(recno, f.login).text().trimmed() != entry.login;
    if (!(loginChanges ? v09.lockFile() : v09.lockRecord(recno))) {
        result.status = UserWrite::LockFailed;
        return result;
    }
    if (!isLive(table, f, recno)) {
        v09.unlock();
        return result; // deleted meanwhile by another workstation
    }
    if (loginChanges && liveRowWithLogin(table, f, entry.login, recno) != 0) {
        v09.unlock();
        result.status = UserWrite::LoginTaken;
        return result;
    }
    // The stored values replace the entry's before the write, so `kept` returns them to the window
    // as well.
    if (!mayChangeRights) {
        entry.kod = int(v09.value(recno, f.kod).number());
        entry.role = v09.value(recno, f.role).text().trimmed();
    }
    // Reading the whole record first preserves the id, the deletion flag and any field outside
    // UserEntry.
    Record row = v09.read(recno);
    fill(row, f, entry);
    v09.write(recno, row);
    v09.unlock();
    result.status = UserWrite::Written;
    result.kept = entry;
    return result;
}

UserWrite UsersAdmin::remove(int id)
{
    UsersTable table(m_session, m_basePath);
    const UserFields f(table);
    RecordSource &v09 = table.source();
    const qint64 recno = table.findById(id);
    if (recno == 0)
        return UserWrite::Missing;
    if (!v09.lockRecord(recno))
        return UserWrite::LockFailed;
    // The record itself stays in the table. Since isLive now rejects it, its login is free for
    // another user at once.
    v09.setValue(recno, f.deleted, Value(1));
    v09.unlock();
    return UserWrite::Written;
}

} // namespace remit
