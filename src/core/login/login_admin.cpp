/*
 * Checks the users table for an administrator who can log in and makes one if needed. The table is
 * opened shared, its fields are looked up and the password is hashed; then one pass under the file
 * lock chooses between keeping, setting a password and appending a row. Problems are thrown as
 * exceptions, and the lock is released on each way out.
 */
#include "core/login/login_admin.h"

#include "core/login/login_password.h"
#include "core/login/login_users.h"
#include "platform/xbase/session/field_value.h"
#include "platform/xbase/table/table.h"

#include <stdexcept>

namespace remit {

namespace {

// Holds the file lock for a scope, so early returns and exceptions unlock too. When locking fails
// the constructor throws and no unlock follows.
struct FileLock {
    explicit FileLock(Table &table) : m_table(table)
    {
        if (!table.lockFile())
            throw std::runtime_error("the users table v09 is locked by another program");
    }
    ~FileLock() { m_table.unlock(); }
    Table &m_table;
};

} // namespace

FirstAdmin ensureFirstAdministrator(const QString &v09Path, const QString &password)
{
    if (password.trimmed().isEmpty())
        throw std::runtime_error("the administrator's password must not be empty");
    TableOptions options;
    options.mode = OpenMode::Shared;
    std::unique_ptr<Table> v09 = Table::open(v09Path, options);
    // A table that opens read-only cannot be locked for writing either; that is no other program.
    if (v09->isReadOnly())
        throw std::runtime_error(
            QStringLiteral("the users table %1 is read-only: the administrator cannot be checked or made")
                .arg(v09Path)
                .toStdString());
    const Schema &schema = v09->schema();
    const auto at = [&](const QString &name) {
        const int i = schema.indexOf(name);
        if (i < 0)
            throw std::runtime_error(QStringLiteral("v09 has no field %1").arg(name).toStdString());
        return i;
    };
    const int login = at(QStringLiteral("v09__03")), role = at(QStringLiteral("v09__07")),
              state = at(QStringLiteral("v09__99")), verifier = at(kVerifierField);
    // Hashing is slow on purpose, so it is done before the lock is taken.
    const QString hashed = makePasswordVerifier(password);

    FileLock lock(*v09);
    qint64 adminRow = 0;
    for (qint64 recno = 1; recno <= v09->recordCount(); ++recno) {
        // Only rows that are not deleted and have state 0 count as live.
        if (v09->isDeleted(recno) || v09->value(recno, state).number() != 0)
            continue;
        const bool administrator = v09->value(recno, role).text().trimmed() == QLatin1String("A");
        if (administrator && isPasswordVerifier(v09->value(recno, verifier).text()))
            return FirstAdmin::Kept;
        if (v09->value(recno, login).text().trimmed() == kFirstAdminLogin) {
            if (!administrator)
                throw std::runtime_error("the login ADMIN belongs to a user who is no administrator");
            adminRow = recno;
        }
    }
    // Decided after the whole pass, because a later row may hold an administrator with a verifier,
    // and then nothing is changed.
    if (adminRow) {
        writePasswordVerifier(*v09, adminRow, hashed);
        return FirstAdmin::PasswordSet;
    }
    // Starts with a blank for each schema field, so the indexes from at() fit and fields not set
    // below stay blank.
    Record row;
    for (const Field &f : schema)
        row << blankOf(f);
    row[login] = Value(kFirstAdminLogin);
    row[at(QStringLiteral("v09__02"))] = Value(1);
    row[at(QStringLiteral("v09__05"))] = Value(QStringLiteral("Администратор"));
    row[role] = Value(QStringLiteral("A"));
    row[state] = Value(0);
    row[at(QStringLiteral("v09__04"))] = Value(0);
    row[verifier] = Value(hashed);
    v09->append(row);
    return FirstAdmin::Created;
}

} // namespace remit
